// What a schedule comes to, worked out row by row without keeping the rows:
// the summary (totals, the last row) and the yearly table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "calc/schedule/deduction.h"
#include "calc/schedule/schedule.h"

namespace hensai {

// The bonus part and what a borrower compares first: level, the monthly
// part's payment P and P plus the bonus part's; equal principal, the first
// payment of a month without a bonus and the first of a bonus month.
struct BonusSummary {
    BonusPlan plan;
    double payment;  // Pb, or the bonus part's principal portion as first worked out
    std::optional<double> monthlyPayment;
    std::optional<double> bonusMonthPayment;
};

// An event that was not applied.
struct SkippedEvent : ScheduleEvent {
    SkipReason reason;
};

// The events a schedule did not apply, in the order it came to them: those
// it skipped as it ran, then every one it had not come to when it ended,
// kept as where each stands (a rise path may leave billions).
class SkippedEvents {
public:
    std::int64_t Count() const { return static_cast<std::int64_t>(skipped_.size()) + left_.Count(); }
    bool Empty() const { return Count() == 0; }
    // Hands each from the one numbered `first` (from 0) on to
    // onEvent(event, reason), in order, for as long as it returns true.
    template <typename OnEvent>
    void ForEach(std::int64_t first, OnEvent&& onEvent) const
    {
        const auto kept = static_cast<std::int64_t>(skipped_.size());
        for (std::int64_t i = first; i < kept; ++i)
            if (const SkippedEvent& event = skipped_[static_cast<std::size_t>(i)];
                !onEvent(static_cast<const ScheduleEvent&>(event), event.reason))
                return;
        EventsLeft left = left_;
        left.Skip(first - kept);
        while (const EventOutcome* outcome = left.Next())
            if (!onEvent(*outcome->event, outcome->skipReason))
                return;
    }
    // The first `most` of them.
    std::vector<SkippedEvent> First(std::int64_t most) const;

    void Add(SkippedEvent event) { skipped_.push_back(std::move(event)); }
    void Ended(EventsLeft left) { left_ = std::move(left); }

private:
    std::vector<SkippedEvent> skipped_;
    EventsLeft left_;
};

// Under the 5-year and 125 % rules, once a rate change has applied.
struct RulesSummary {
    // The reviews whose payments are kept: a loan of billions of payments
    // holds millions of reviews, and the summary shows the first few.
    static constexpr std::size_t kPaymentsKept = 10;

    double unpaidMax = 0;                // the largest unpaid interest after any row
    std::int64_t reviews = 0;            // reviews held
    std::vector<double> reviewPayments;  // the payment in force after each of the first kPaymentsKept
};

struct ScheduleSummary {
    std::int64_t rows = 0;
    YearMonth lastDate{};
    double totalPaid = 0;     // the last total, prepayments included
    // The interest column summed, stored after each addition, with the unpaid
    // interest prepayments paid under the 5-year rules where they paid it.
    double interestPaid = 0;
    double prepaid = 0;       // the prepayments summed the same way
    double firstRowPayment = 0;  // what row 1 pays, once there is a row
    double lastRowPayment = 0;   // what the last row so far pays
    // Level payments: the regular payment P at the start and at the end.
    std::optional<double> firstPayment;
    std::optional<double> finalPayment;
    // Equal principal: the principal portion at the start and at the end.
    std::optional<double> firstPortion;
    std::optional<double> finalPortion;
    SkippedEvents skipped;  // events not applied, and why
    // 期間短縮型 prepayments under the 5-year rules whose kept payment could
    // not shorten the term.
    std::vector<ScheduleEvent> termKept;
    // 期間短縮型（返済額据置） prepayments: what each prepaid of what was
    // asked, the rows it dropped, and whether it repaid the whole balance
    // (else what was left of the amount would not cover one more row).
    struct RowsDropped {
        ScheduleEvent event;
        double prepaid;
        std::int64_t rows;
        bool repaidLoan;
    };
    std::vector<RowsDropped> rowsDropped;
    // What the events make of 住宅ローン控除: its end, refinances' ratios.
    DeductionEvents deductionEvents;
    // 借り換え: the costs paid in cash and added to the new loans, and the
    // row of the first.
    double refinanceCostsCash = 0;
    double refinanceCostsLoan = 0;
    std::optional<std::int64_t> firstRefinanceRow;
    std::optional<BonusSummary> bonus;
    std::optional<RulesSummary> rules;
};

// What the events save against the plain schedule of the same terms.
struct ScheduleSavings {
    double interest;
    std::int64_t rows;
    std::int64_t years;  // the rows as years and months
    std::int64_t months;
    double total;
};

// Months per row: 1 monthly, 6 twice a year.
ScheduleSavings SavingsOf(const ScheduleSummary& summary, const ScheduleSummary& plain, std::int32_t monthsPerRow);

// One calendar year of payment dates.
struct YearRecord {
    std::int32_t year;
    double paid;       // the payments of the year, prepayments included
    double interest;   // with the unpaid interest prepayments paid
    double principal;  // the rows' principal parts
    double prepaid;
    double balance;    // after the year's last row and its events
};

// Adds up rows and events as a schedule hands them over.
class ScheduleTotals {
public:
    // With the stepper's bonus part, if it has one, and its payment (level)
    // or principal portion (equal principal) at the start.
    explicit ScheduleTotals(const ScheduleStepper& stepper);

    // Inline: the listing adds up every row as it works them out.
    void Row(const ListingRow& row)
    {
        if (++summary_.rows == 1) [[unlikely]]
            summary_.firstRowPayment = row.payment;
        if (summary_.rows <= watchedRows_) [[unlikely]]
            WatchFirstRows(row);
        summary_.lastRowPayment = row.payment;
        summary_.lastDate = {row.year, row.month};
        summary_.totalPaid = row.total;
        summary_.interestPaid = Store(Add(summary_.interestPaid, row.interest));
    }
    void Row(const RulesListingRow& row)
    {
        Row(static_cast<const ListingRow&>(row));
        if (row.unpaid > 0 && summary_.rules) [[unlikely]]
            summary_.rules->unpaidMax = std::max(summary_.rules->unpaidMax, row.unpaid);
    }
    void Event(const EventOutcome& outcome);
    // Once the schedule has ended: the events it had not come to, all skipped.
    void Ended(EventsLeft left) { summary_.skipped.Ended(std::move(left)); }
    // The payment or principal portion in force after the rows so far.
    void PaymentInForce(double payment)
    {
        (summary_.finalPayment ? summary_.finalPayment : summary_.finalPortion) = payment;
    }
    const ScheduleSummary& Summary() const { return summary_; }

private:
    // Equal principal with a bonus part: the first payment of each kind of row.
    void WatchFirstRows(const ListingRow& row);

    ScheduleSummary summary_;
    std::int64_t watchedRows_ = 0;
    bool underRules_ = false;
    std::int32_t monthsPerRow_;
};

// The bonus part's summary before any row: its terms and, for level
// payments, the payments compared.
std::optional<BonusSummary> BonusSummaryOf(const ScheduleStepper& stepper);

// Groups rows and events by the year of their payment date; a year is handed
// to onYear once the next year begins, the last by Finish.
class YearlyTable {
public:
    explicit YearlyTable(std::function<void(const YearRecord&)> onYear) : onYear_(std::move(onYear)) {}
    void Row(const ListingRow& row);
    void Event(const EventOutcome& outcome);
    void Finish();

private:
    std::function<void(const YearRecord&)> onYear_;
    std::optional<YearRecord> year_;
};

// 住宅ローン控除 over a schedule: the plan, its total, what the taxes take,
// and the prepayment that ended it, if one did within the period.
struct DeductionSummary {
    DeductionPlan plan;
    std::int64_t total = 0;
    std::optional<TaxSplit> taxTotal;
    std::optional<DeductionEnd> end;
};

// The yearly table's years with their deduction: the years of the period
// without a row added before the first row's year and, once the schedule
// is complete, after its last; a year is handed on as YearlyTable hands it.
class DeductionYears {
public:
    using OnYear = std::function<void(const YearRecord&, const std::optional<DeductionYear>&)>;
    DeductionYears(const DeductionPlan& plan, std::int32_t monthsPerRow, OnYear onYear);

    // What YearlyTable hands on, in order: the years without a row before
    // it, then the year.
    void Year(const YearRecord& year);
    // Every event, as the schedule applies it: the 10-year rule watches them.
    void Event(const EventOutcome& outcome);
    // The years after the last row, up to the period's end.
    void Finish();
    const DeductionSummary& Summary() const { return summary_; }

    // The same a few years at a time, since the years without a row may be
    // millions: at most `most` of those before `year` (Year then hands the
    // rest and the year), or of those after the last row; true once none is
    // left to hand.
    bool YearsBefore(const YearRecord& year, std::int64_t most);
    bool YearsAfter(std::int64_t most);

private:
    void Hand(const YearRecord& year);
    // The first year without a row still to hand before `year`.
    std::int64_t FirstBefore(std::int64_t year) const;

    OnYear onYear_;
    DeductionSummary summary_;
    DeductionEvents events_;
    std::optional<std::int64_t> lastYear_;
};

// The summary of the whole schedule; raises the schedule's errors.
ScheduleSummary Summarize(const ScheduleStepper& stepper);

// 借り換え against the same scenario without its refinances: what it saves
// after its cash costs, the interest it saves, and the row from which what
// the payments saved covers the cash costs.
struct RefinanceComparison {
    double costsCash = 0;
    double costsLoan = 0;
    ScheduleSummary without;
    double saving = 0;         // total without less (total with and cash costs)
    double interestSaved = 0;
    struct BreakEven {
        std::int64_t row;
        YearMonth date;
    };
    std::optional<BreakEven> breakEven;  // none when the costs are never recovered
};
RefinanceComparison CompareRefinance(const ScheduleStepper& with, const ScheduleSummary& withSummary,
                                     const ScheduleStepper& without, const ScheduleSummary& withoutSummary);

// The same from both schedules' states before the row after the first
// refinance's, for a listing that keeps them, compared a stretch of rows at
// a time: the break-even may lie a whole schedule on.
class RefinanceBreakEven {
public:
    static constexpr std::int64_t kStretch = 4096;

    RefinanceBreakEven(const ScheduleStepper& with, const ScheduleSummary& withSummary, ScheduleState withState,
                       const ScheduleStepper& without, const ScheduleSummary& withoutSummary,
                       ScheduleState withoutState);

    // Compares up to `stretches` more stretches; true once the comparison is
    // whole: the break-even found, or both schedules ended without it.
    bool CompareMore(std::int64_t stretches);
    bool Done() const { return done_; }
    // Whole once done.
    const RefinanceComparison& Comparison() const { return comparison_; }

private:
    ScheduleStepper with_;
    ScheduleStepper without_;
    ScheduleState withState_;
    ScheduleState withoutState_;
    std::int64_t from_ = 0;  // the first row of the next stretch
    double saved_ = 0;       // what the payments saved so far
    RefinanceComparison comparison_;
    bool done_ = false;
};

// 住宅ローン控除 over the whole schedule; raises the schedule's errors.
DeductionSummary SummarizeDeduction(const ScheduleStepper& stepper, const DeductionPlan& plan);

// The yearly table of the whole schedule, a year at a time; raises the
// schedule's errors after the years before the failure.
void ForEachYear(const ScheduleStepper& stepper, const std::function<void(const YearRecord&)>& onYear);

}  // namespace hensai
