/*
 * Turns a schedule's rows and events into totals, yearly records, deduction figures and a
 * refinance comparison, holding running sums instead of the rows. Summarize, ForEachYear and
 * SummarizeDeduction each start a fresh state, run the stepper over the whole schedule and hand
 * rows and events to an accumulator as they come. YearlyTable closes a year when a row of another
 * year arrives, so its Finish has to follow the run; in SummarizeDeduction it feeds
 * DeductionYears, which is finished after it. CompareRefinance instead steps two schedules side by
 * side and looks for the row where the payments saved reach the cash costs.
 */
#include "calc/schedule/summary.h"

#include <algorithm>
#include <type_traits>

#include "calc/number/extended.h"
#include "calc/schedule/events.h"

namespace hensai {

namespace {

// Stores after each addition, as ScheduleTotals::Row does for interest. Adding everything first
// and storing once could end in a different last digit.
double Sum(double sum, double value) { return Store(Add(sum, value)); }

bool IsLevel(const ScheduleStepper& stepper) { return MethodOf(stepper) == RepaymentMethod::LevelPayment; }

}  // namespace

// Differences are plain less summary, so a saving is positive. With 30 fewer monthly rows the
// months are 30, giving 2 years and 6 months; 5 fewer rows of 6 months give the same. Division
// truncates toward zero, so 30 months more come out as -2 and -6.
ScheduleSavings SavingsOf(const ScheduleSummary& summary, const ScheduleSummary& plain, std::int32_t monthsPerRow)
{
    const std::int64_t rows = plain.rows - summary.rows;
    const std::int64_t months = rows * monthsPerRow;
    return {Store(Sub(plain.interestPaid, summary.interestPaid)), rows, months / 12, months % 12,
            Store(Sub(plain.totalPaid, summary.totalPaid))};
}

std::optional<BonusSummary> BonusSummaryOf(const ScheduleStepper& stepper)
{
    return std::visit(
        [](const auto& method) -> std::optional<BonusSummary> {
            // Only methods that have Plan() compile this branch, so the other alternatives of the
            // variant need no bonus members at all.
            if constexpr (requires { method.Plan(); }) {
                BonusSummary bonus{method.Plan(), method.BonusPayment(), std::nullopt, std::nullopt};
                // Equal principal leaves both payments empty here, since they depend on the rows;
                // WatchFirstRows fills them later. Level payments are known at once: P of 80,000
                // with a bonus payment of 200,000 gives 280,000 for a bonus month.
                if constexpr (std::decay_t<decltype(method)>::kLevel) {
                    const double P = method.MonthlyPart().Start().payment;
                    bonus.monthlyPayment = P;
                    bonus.bonusMonthPayment = Store(Add(P, method.BonusPayment()));
                }
                return bonus;
            } else {
                return std::nullopt;
            }
        },
        stepper);
}

// Sets exactly one pair, payments or portions, from the starting state. PaymentInForce relies on
// this: it writes finalPayment if that is set and finalPortion otherwise.
ScheduleTotals::ScheduleTotals(const ScheduleStepper& stepper)
    : underRules_(UnderRules(stepper)), monthsPerRow_(TermsOf(stepper).KubunTsuki)
{
    summary_.deductionEvents = DeductionEvents(monthsPerRow_);
    const double payment = Start(stepper).payment;
    if (IsLevel(stepper))
        summary_.firstPayment = summary_.finalPayment = payment;
    else
        summary_.firstPortion = summary_.finalPortion = payment;
    summary_.bonus = BonusSummaryOf(stepper);
    // Empty payments mean equal principal with a bonus. Rows are watched up to the plan's firstRow
    // but at least two: firstRow 6 watches rows 1 to 6, while firstRow 1 still watches row 2, so a
    // row of the other kind can be seen.
    if (summary_.bonus && !summary_.bonus->monthlyPayment)
        watchedRows_ = std::max<std::int64_t>(summary_.bonus->plan.firstRow, 2);
}

std::vector<SkippedEvent> SkippedEvents::First(std::int64_t most) const
{
    std::vector<SkippedEvent> first;
    // The callback stops the walk by returning false at the first event beyond the limit, so the
    // events left over are not all visited. A limit of 0 gives an empty list.
    ForEach(0, [&](const ScheduleEvent& event, SkipReason reason) {
        if (static_cast<std::int64_t>(first.size()) >= most)
            return false;
        first.push_back({event, reason});
        return true;
    });
    return first;
}

// Runs only while rows are within watchedRows_, which is above 0 only when there is a bonus, so
// the dereference holds. Each kind of month keeps the first payment seen; later rows do not
// replace it.
void ScheduleTotals::WatchFirstRows(const ListingRow& row)
{
    BonusSummary& bonus = *summary_.bonus;
    const bool bonusMonth = row.month == bonus.plan.months[0] || row.month == bonus.plan.months[1];
    auto& first = bonusMonth ? bonus.bonusMonthPayment : bonus.monthlyPayment;
    if (!first)
        first = row.payment;
}

void ScheduleTotals::Event(const EventOutcome& outcome)
{
    // A skipped event is only listed. Returning here keeps it out of the sums and of
    // deductionEvents.
    if (!outcome.applied) {
        summary_.skipped.Add({*outcome.event, outcome.skipReason});
        return;
    }
    // Created by the first applied rate change and kept by later ones, so the counts are not
    // reset. The review branch below dereferences it and so needs such a rate change to have come
    // first.
    if (outcome.event->kind == ScheduleEvent::Kind::RateChange && outcome.applied && underRules_ && !summary_.rules)
        summary_.rules = RulesSummary{};
    summary_.deductionEvents.Event(outcome);
    if (outcome.event->kind == ScheduleEvent::Kind::Refinance) {
        const ScheduleEvent& event = *outcome.event;
        (event.costsAdded ? summary_.refinanceCostsLoan : summary_.refinanceCostsCash) += event.costs;
        // Later refinances add to the costs but leave this row alone; the break-even comparison
        // starts right after it.
        if (!summary_.firstRefinanceRow)
            summary_.firstRefinanceRow = event.afterRow;
        // Unpaid interest the new loan took over is interest paid then.
        summary_.interestPaid = Sum(summary_.interestPaid, outcome.settledUnpaid);
    }
    if (outcome.event->kind == ScheduleEvent::Kind::Review) {
        RulesSummary& rules = *summary_.rules;
        ++rules.reviews;
        // The count goes on past the limit: an eleventh review raises reviews to 11 while
        // reviewPayments stays at 10.
        if (rules.reviewPayments.size() < RulesSummary::kPaymentsKept)
            rules.reviewPayments.push_back(outcome.payment);
    }
    if (outcome.event->kind == ScheduleEvent::Kind::Prepayment) {
        summary_.prepaid = Sum(summary_.prepaid, outcome.repaid);
        // Copied, not added: the outcome carries the running total, just as each row does.
        summary_.totalPaid = outcome.total;
        // Unpaid interest is interest, whoever pays it.
        if (outcome.splitByRules)
            summary_.interestPaid = Sum(summary_.interestPaid, outcome.repaidUnpaid);
        if (outcome.termKept)
            summary_.termKept.push_back(*outcome.event);
        if (outcome.event->mode == PrepaymentMode::Keep)
            summary_.rowsDropped.push_back(
                {*outcome.event, outcome.repaid, outcome.rowsDropped, outcome.balance == 0});
    }
}

void YearlyTable::Row(const ListingRow& row)
{
    // The year closes on the next row rather than on an event, so events after December's row
    // still count in the year that row belongs to.
    if (year_ && year_->year != row.year)
        Finish();
    if (!year_)
        year_ = YearRecord{row.year, 0, 0, 0, 0, 0};
    year_->paid = Sum(year_->paid, row.payment);
    year_->interest = Sum(year_->interest, row.interest);
    year_->principal = Sum(year_->principal, row.principal);
    year_->balance = row.balance;
}

void YearlyTable::Event(const EventOutcome& outcome)
{
    // Until the first row has come there is no open year to book an event to.
    if (!year_ || !outcome.applied)
        return;
    // The new loan, with the costs added to it and the unpaid interest it took over.
    if (outcome.event->kind == ScheduleEvent::Kind::Refinance)
        year_->balance = outcome.balance;
    if (outcome.event->kind != ScheduleEvent::Kind::Prepayment)
        return;
    year_->paid = Sum(year_->paid, outcome.repaid);
    year_->prepaid = Sum(year_->prepaid, outcome.repaid);
    if (outcome.splitByRules)
        year_->interest = Sum(year_->interest, outcome.repaidUnpaid);
    year_->balance = outcome.balance;
}

// Hands on the open year, if there is one, and clears it, so a second call hands nothing.
void YearlyTable::Finish()
{
    if (year_)
        onYear_(*year_);
    year_.reset();
}

RefinanceComparison CompareRefinance(const ScheduleStepper& with, const ScheduleSummary& withSummary,
                                     const ScheduleStepper& without, const ScheduleSummary& withoutSummary)
{
    ScheduleState a = Start(with);
    ScheduleState b = Start(without);
    // Brings both states past row k, the row the first refinance follows, as the constructor
    // expects. Without a refinance the states stay at the start and no rows are compared.
    if (withSummary.firstRefinanceRow) {
        const std::int64_t k = *withSummary.firstRefinanceRow;
        RunRows(with, a, k + 1, [](const ListingRow&) {});
        RunRows(without, b, k + 1, [](const ListingRow&) {});
    }
    RefinanceBreakEven work(with, withSummary, a, without, withoutSummary, b);
    work.CompareMore(INT64_MAX);
    return work.Comparison();
}

RefinanceBreakEven::RefinanceBreakEven(const ScheduleStepper& with, const ScheduleSummary& withSummary,
                                       ScheduleState withState, const ScheduleStepper& without,
                                       const ScheduleSummary& withoutSummary, ScheduleState withoutState)
    : with_(with), without_(without), withState_(std::move(withState)), withoutState_(std::move(withoutState))
{
    comparison_.costsCash = withSummary.refinanceCostsCash;
    comparison_.costsLoan = withSummary.refinanceCostsLoan;
    comparison_.without = withoutSummary;
    // Cash costs are outside totalPaid and so are added here; costs put into the loan are not
    // added again. For example, 40,000,000 without against 37,500,000 with and 600,000 in cash
    // saves 1,900,000.
    comparison_.saving =
        Store(Sub(withoutSummary.totalPaid, Add(withSummary.totalPaid, withSummary.refinanceCostsCash)));
    comparison_.interestSaved = Store(Sub(withoutSummary.interestPaid, withSummary.interestPaid));
    done_ = !withSummary.firstRefinanceRow;
    if (!done_)
        from_ = *withSummary.firstRefinanceRow + 1;
}

// Each stretch covers the rows from from_ up to, but not including, from_ + kStretch: after a
// refinance at row 12, rows 13 to 4108. The states, from_ and saved_ persist between calls, so the
// work resumes where it stopped.
bool RefinanceBreakEven::CompareMore(std::int64_t stretches)
{
    // Both schedules row by row from the first refinance on; a row past a
    // schedule's end pays 0.
    std::vector<double> paidWith;
    std::vector<double> paidWithout;
    for (; !done_ && stretches > 0; --stretches) {
        paidWith.clear();
        paidWithout.clear();
        RunRows(with_, withState_, from_ + kStretch, [&](const ListingRow& row) { paidWith.push_back(row.payment); });
        RunRows(without_, withoutState_, from_ + kStretch,
                [&](const ListingRow& row) { paidWithout.push_back(row.payment); });
        // One schedule may end well before the other, so the search ends only when neither gave a
        // row.
        done_ = paidWith.empty() && paidWithout.empty();
        for (std::size_t i = 0; !done_ && i < std::max(paidWith.size(), paidWithout.size()); ++i) {
            const double one = i < paidWith.size() ? paidWith[i] : 0;
            const double other = i < paidWithout.size() ? paidWithout[i] : 0;
            saved_ = Store(Add(saved_, Sub(other, one)));
            // The first row to reach the costs counts, even if later rows lose the saving again.
            // With costs of 300,000 and 25,000 saved a row from row 13, index 11 reaches it, which
            // is row 24.
            if (saved_ >= comparison_.costsCash) {
                const std::int64_t row = from_ + static_cast<std::int64_t>(i);
                comparison_.breakEven = RefinanceComparison::BreakEven{row, DateOfRow(TermsOf(with_), row)};
                done_ = true;
            }
        }
        from_ += kStretch;
    }
    return done_;
}

DeductionYears::DeductionYears(const DeductionPlan& plan, std::int32_t monthsPerRow, OnYear onYear)
    : onYear_(std::move(onYear)), events_(monthsPerRow)
{
    summary_.plan = plan;
    // Present only when the plan has an income tax; Hand adds to it whenever a year's deduction
    // carries a tax split.
    if (plan.incomeTax)
        summary_.taxTotal = TaxSplit{0, 0, 0};
}

// Works from the events seen so far, so a year's events must reach Event before the year is handed
// on. Moving lastYear_ forward is what lets YearsBefore and YearsAfter resume.
void DeductionYears::Hand(const YearRecord& year)
{
    const std::optional<DeductionYear> deduction =
        DeductionFor(summary_.plan, year.year, year.balance, year.interest, events_);
    if (deduction) {
        summary_.total += deduction->amount;
        if (deduction->tax) {
            summary_.taxTotal->incomeTax += deduction->tax->incomeTax;
            summary_.taxTotal->residentTax += deduction->tax->residentTax;
            summary_.taxTotal->lost += deduction->tax->lost;
        }
    }
    lastYear_ = year.year;
    onYear_(year, deduction);
}

std::int64_t DeductionYears::FirstBefore(std::int64_t year) const
{
    // Before any year is handed, the period starts at moveIn: 2024 with a first row in 2026 leaves
    // 2024 and 2025 to hand. A moveIn after the row's year leaves none.
    return lastYear_ ? *lastYear_ + 1 : std::min<std::int64_t>(summary_.plan.moveIn, year);
}

bool DeductionYears::YearsBefore(const YearRecord& year, std::int64_t most)
{
    // The period's years before the first row's: the loan as borrowed, or nothing yet.
    for (std::int64_t before = FirstBefore(year.year); before < year.year && most > 0; ++before, --most)
        Hand({static_cast<std::int32_t>(before), 0, 0, 0, 0, BalanceWithoutRow(summary_.plan, before)});
    return FirstBefore(year.year) >= year.year;
}

void DeductionYears::Year(const YearRecord& year)
{
    YearsBefore(year, INT64_MAX);
    Hand(year);
}

void DeductionYears::Event(const EventOutcome& outcome)
{
    events_.Event(outcome);
    summary_.end = EndWithin(summary_.plan, events_);
}

// With 2030 handed last and a period to 2033, a limit of 2 hands 2031 and 2032 and returns false;
// the next call hands 2033 and returns true. If no year was handed before, it starts at moveIn.
bool DeductionYears::YearsAfter(std::int64_t most)
{
    const std::int64_t last = summary_.plan.LastYear();
    const auto first = [this] { return lastYear_ ? *lastYear_ + 1 : std::int64_t{summary_.plan.moveIn}; };
    for (std::int64_t after = first(); after <= last && most > 0; ++after, --most)
        Hand({static_cast<std::int32_t>(after), 0, 0, 0, 0, 0});
    return first() > last;
}

void DeductionYears::Finish() { YearsAfter(INT64_MAX); }

DeductionSummary SummarizeDeduction(const ScheduleStepper& stepper, const DeductionPlan& plan)
{
    DeductionYears years(plan, TermsOf(stepper).KubunTsuki, [](const YearRecord&, const std::optional<DeductionYear>&) {});
    YearlyTable table([&](const YearRecord& year) { years.Year(year); });
    ScheduleState state = Start(stepper);
    // The bound is exclusive, hence the 1 added to reach the last row, and the condition never
    // stops the run early.
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; }, [&](const ListingRow& row) { table.Row(row); },
        [&](const EventOutcome& outcome) {
            table.Event(outcome);
            years.Event(outcome);
        });
    table.Finish();
    years.Finish();
    return years.Summary();
}

ScheduleSummary Summarize(const ScheduleStepper& stepper)
{
    ScheduleTotals totals(stepper);
    ScheduleState state = Start(stepper);
    // The generic parameter keeps the row's own type, so a RulesListingRow reaches the overload
    // that tracks the largest unpaid interest.
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; }, [&](const auto& row) { totals.Row(row); },
        [&](const EventOutcome& outcome) { totals.Event(outcome); });
    // Both calls need the state as the run left it: it tells which events were not reached and
    // which payment was last in force.
    totals.Ended(EventsLeft(stepper, state));
    totals.PaymentInForce(state.payment);
    return totals.Summary();
}

void ForEachYear(const ScheduleStepper& stepper, const std::function<void(const YearRecord&)>& onYear)
{
    YearlyTable table(onYear);
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; }, [&](const ListingRow& row) { table.Row(row); },
        [&](const EventOutcome& outcome) { table.Event(outcome); });
    // Hands on the last year, which no later row closes. If the run throws, this is not reached
    // and the open year is not handed on.
    table.Finish();
}

}  // namespace hensai
