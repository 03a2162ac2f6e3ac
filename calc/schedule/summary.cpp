#include "calc/schedule/summary.h"

#include "calc/number/extended.h"

namespace hensai {

namespace {

double Sum(double sum, double value) { return Store(Add(sum, value)); }

bool IsLevel(const ScheduleStepper& stepper) { return std::holds_alternative<LevelPaymentStepper>(stepper); }

}  // namespace

ScheduleSavings SavingsOf(const ScheduleSummary& summary, const ScheduleSummary& plain, std::int32_t monthsPerRow)
{
    const std::int64_t rows = plain.rows - summary.rows;
    const std::int64_t months = rows * monthsPerRow;
    return {Store(Sub(plain.interestPaid, summary.interestPaid)), rows, months / 12, months % 12,
            Store(Sub(plain.totalPaid, summary.totalPaid))};
}

void ScheduleTotals::Event(const EventOutcome& outcome)
{
    if (!outcome.applied) {
        summary_.skipped.push_back(*outcome.event);
        return;
    }
    if (outcome.event->kind == ScheduleEvent::Kind::Prepayment) {
        summary_.prepaid = Sum(summary_.prepaid, outcome.repaid);
        summary_.totalPaid = outcome.total;
    }
}

void YearlyTable::Row(const ListingRow& row)
{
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
    if (!year_ || !outcome.applied || outcome.event->kind != ScheduleEvent::Kind::Prepayment)
        return;
    year_->paid = Sum(year_->paid, outcome.repaid);
    year_->prepaid = Sum(year_->prepaid, outcome.repaid);
    year_->balance = outcome.balance;
}

void YearlyTable::Finish()
{
    if (year_)
        onYear_(*year_);
    year_.reset();
}

ScheduleSummary Summarize(const ScheduleStepper& stepper)
{
    ScheduleTotals totals;
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; }, [&](const ListingRow& row) { totals.Row(row); },
        [&](const EventOutcome& outcome) { totals.Event(outcome); });
    ScheduleSummary summary = totals.Summary();
    // Level: the payment P; equal principal: the principal portion.
    const bool level = IsLevel(stepper);
    (level ? summary.firstPayment : summary.firstPortion) = Start(stepper).payment;
    (level ? summary.finalPayment : summary.finalPortion) = state.payment;
    return summary;
}

void ForEachYear(const ScheduleStepper& stepper, const std::function<void(const YearRecord&)>& onYear)
{
    YearlyTable table(onYear);
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; }, [&](const ListingRow& row) { table.Row(row); },
        [&](const EventOutcome& outcome) { table.Event(outcome); });
    table.Finish();
}

}  // namespace hensai
