// The two repayment methods as resumable steppers: each works out what it
// needs before the first row (raising the errors of those steps), and then
// gives the row that follows any running state, so that a listing can be
// computed once and any part of it recomputed later from a saved state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <type_traits>
#include <vector>

#include "calc/number/extended.h"
#include "calc/schedule/row.h"
#include "calc/terms/loan_terms.h"
#include "calc/terms/rate_decimal.h"

namespace hensai {

// The buttons' tags: 1 "元金均等返済", 2 "元利均等返済".
enum class RepaymentMethod { EqualPrincipal = 1, LevelPayment = 2 };

constexpr std::int64_t kNoEvent = std::numeric_limits<std::int64_t>::max();

// 金利上昇: the next change of each rise path, as a state keeps it — no
// more than a pointer when the scenario has none, since a listing keeps a
// state every few thousand rows.
class PathChanges {
public:
    PathChanges() = default;
    explicit PathChanges(std::size_t paths);
    PathChanges(const PathChanges& other);
    PathChanges& operator=(const PathChanges& other);
    PathChanges(PathChanges&&) noexcept = default;
    PathChanges& operator=(PathChanges&&) noexcept = default;

    std::int64_t& operator[](std::size_t path) { return changes_[path + 1]; }
    std::int64_t operator[](std::size_t path) const { return changes_[path + 1]; }

private:
    std::unique_ptr<std::int64_t[]> changes_;  // how many, then each path's
};

// Where a schedule stands between two rows: with what the events so far
// have put in force, so that a schedule resumes from any state.
struct ScheduleState {
    std::int64_t next;   // number of the next row; counts past the last row without overflowing
    YearMonth date;      // payment date of the next row
    double balance;      // balance before the next row
    double total;        // total paid before the next row
    double payment;      // level: the payment P; equal principal: the principal portion
    double rate;         // level: the rate r of a period; equal principal: the period rate
    std::int64_t last;   // number of the last row
    std::int64_t eventAt;     // the row before which the next event applies, or kNoEvent
    std::size_t nextEvent;    // index of that event
    // With a bonus part: its balance before the next row, and its rows made.
    double bonusBalance = 0;
    std::int64_t bonusRowsDone = 0;
    // Under the 5-year and 125 % rules: the unpaid interest, the annual rate
    // in force and the one P was last set at, whether a rate change has
    // applied, and whether the last review was held to its cap.
    double unpaid = 0;
    double riritsu = 0;
    double riritsuOfPayment = 0;
    bool rulesApplied = false;
    bool lastReviewCapped = false;
    // Nothing unpaid, and the balance and P below 2^52: rows may be plain ones.
    bool plainUnderRules = false;
    // A refinance made the loan a fixed-rate one: the rules act no more.
    bool refinanced = false;
    // The rate in force as a decimal: the rate text's, that of the last rate
    // change or refinance, or a rise's sum.
    CompactRate rateInForce = {};
    // 金利上昇: the next change of each rise path (its count once none is left).
    PathChanges pathChanges = {};

    // The balance the listing shows: both parts' together.
    double ShownBalance() const { return bonusBalance == 0 ? balance : Store(Add(balance, bonusBalance)); }
};

// 期間短縮型, 返済額軽減型, and 期間短縮型（返済額据置）: the rows the money
// covers dropped whole, the payment and the rest of the schedule kept.
enum class PrepaymentMode { Shorten, Reduce, Keep };

// A prepayment or a rate change, read and placed after the row whose date it carries.
struct ScheduleEvent {
    // A review of the payment under the 5-year and 125 % rules is no event
    // the user gives; its outcome reports it among them.
    // 借り換え moves the loan to a new lender: a new rate and term, its costs
    // paid in cash or added to the new loan.
    // A rise path (金利上昇) is read as one and applies as rate changes.
    enum class Kind { Prepayment, RateChange, Review, Refinance, RatePath } kind;
    YearMonth date;
    std::int64_t afterRow;
    double amount;         // prepayment: the amount asked for
    PrepaymentMode mode;   // prepayment
    std::string rateText;  // rate change, refinance: the text given
    Extended percent;      // rate change, refinance: the text's value, stored as rates when it applies
    std::int64_t rows = 0;  // refinance: the new loan's rows; 0 for the rows still to come
    double costs = 0;       // refinance: whole yen
    bool costsAdded = false;  // refinance: added to the new loan rather than paid in cash
    std::size_t order = 0;    // among the events as given
    CompactRate decimal = {};  // rate change, refinance: the rate it puts in force, as a decimal
    // A rise path's change: the path's number among the paths (from 1) and
    // the change's (from 0); a stress rise is a change of no path.
    std::int32_t path = 0;
    std::int64_t pathChange = 0;
    bool stress = false;
};

// 金利上昇: a path of rate changes, each the rate in force plus a step, the
// later ones `monthsApart` months after the one before, up to a limit; or a
// stress rise, one change after every other event of its row.
struct RatePath {
    std::int32_t number = 0;  // among the paths, from 1; 0 for a stress rise
    std::size_t order = 0;    // among the events as given; a stress rise's is after all
    YearMonth date{};         // of the first change, as given
    std::int32_t monthsApart = 0;
    // The first change applies after firstRow, the second after secondRow,
    // each later one rowsApart rows after the one before.
    std::int64_t firstRow = 0;
    std::int64_t secondRow = 0;
    std::int64_t rowsApart = 0;
    std::int64_t changes = 0;  // those dated on rows of the plain schedule
    RateDecimal step;
    std::optional<RateDecimal> limit;  // a ceiling for a rise, a floor for a fall
    CompactRate limitRate;             // the limit as a state keeps it
    bool stress = false;               // applied whichever way it moves the rate

    std::int64_t RowOf(std::int64_t change) const
    {
        return change == 0 ? firstRow : secondRow + (change - 1) * rowsApart;
    }
    // How many of its changes fall after rows before `row`.
    std::int64_t ChangesBefore(std::int64_t row) const
    {
        if (changes == 0 || firstRow >= row)
            return 0;
        if (changes == 1 || secondRow >= row)
            return 1;
        return std::min(changes, 2 + (row - 1 - secondRow) / rowsApart);
    }
    // The change's date on the calendar: the first as given, the later ones
    // monthsApart months on each.
    YearMonth DateOf(std::int64_t change) const;
};

// A scenario's events in the order they apply (by row, as given within a
// row), its rise paths, and the rate texts' decimals too wide to keep in a
// state, which the states' rates point at.
struct ScenarioEvents {
    std::vector<ScheduleEvent> events = {};
    std::vector<RatePath> paths = {};
    std::vector<RateDecimal> wideRates = {};

    // Events alone, as before there were paths.
    ScenarioEvents(std::vector<ScheduleEvent> list = {}) : events(std::move(list)) {}
    ScenarioEvents(std::vector<ScheduleEvent> list, std::vector<RatePath> rises)
        : events(std::move(list)), paths(std::move(rises))
    {
    }
};

// The rates a rate change puts in force, worked out as the rate box's text
// becomes the terms' rates; raises EOverflow for a percentage beyond the
// double range.
struct ChangedRates {
    double riritsu;     // the annual rate
    double levelRate;   // r of a level schedule
    double periodRate;  // the period rate of an equal-principal schedule
};
ChangedRates RatesOf(const ScheduleEvent& event, const LoanTerms& terms);

// Why an event was not applied.
enum class SkipReason {
    Ended,               // the schedule had ended by then
    BelowNextPrincipal,  // 期間短縮型（返済額据置）: less than the next row's principal
};

// An event as it happened: applied after its row, or skipped.
struct EventOutcome {
    const ScheduleEvent* event;
    bool applied;
    double repaid;   // prepayment: what was repaid
    double total;    // after it
    double balance;  // after it
    double payment;  // the payment or principal portion in force after it
    std::int64_t last;
    // Under the 5-year and 125 % rules: the unpaid interest after it, to be
    // shown when it was above 0 before; and a review's computed payment,
    // its cap, and whether the cap held it.
    double unpaid = 0;
    bool unpaidShown = false;
    double computed = 0;
    double cap = 0;
    bool capped = false;
    // A prepayment split by the rules (after a rate change applied): what
    // went to unpaid interest, the rest going to the balance; and a
    // 期間短縮型 whose kept payment could not shorten the term.
    bool splitByRules = false;
    double repaidUnpaid = 0;
    bool termKept = false;
    // 期間短縮型（返済額据置）: the rows dropped; why one was skipped.
    std::int64_t rowsDropped = 0;
    SkipReason skipReason = SkipReason::Ended;
    // A refinance: the balance it took over (before unpaid interest and
    // costs were added); under the 5-year rules the unpaid interest the new
    // loan took over, interest paid then.
    double refinancedFrom = 0;
    double settledUnpaid = 0;
};

// What both schedules share: the rows they make, where they start, and the
// step from one row to the next.
class StepperBase {
public:
    // At least the rows the schedule makes: the plain schedule's, or the last
    // row of a refinance's longer new loan; events may end it sooner.
    std::int64_t RowCount() const { return rowCount_; }
    const std::vector<ScheduleEvent>& Events() const { return events_->events; }
    const std::vector<RatePath>& Paths() const { return events_->paths; }
    const ScenarioEvents& AllEvents() const { return *events_; }
    const std::shared_ptr<const ScenarioEvents>& SharedEvents() const { return events_; }
    const LoanTerms& Terms() const { return terms_; }
    // On past `row`; the date step raises EIntOverflow when the year overflows.
    void Advance(ScheduleState& state, const ListingRow& row) const
    {
        state.balance = row.balance;
        state.total = row.total;
        ++state.next;
        state.date = NextPaymentMonth(row.year, row.month, terms_.KubunKaisuu);
    }

protected:
    StepperBase(const LoanTerms& terms, ScenarioEvents events);
    ScheduleState StartWith(double payment, double rate) const;

    LoanTerms terms_;
    std::int64_t rowCount_;
    // Shared: steppers are copied into every listing made from them.
    std::shared_ptr<const ScenarioEvents> events_;
    CompactRate startRate_;  // the rate text's decimal
};

// Equal principal: every payment repays the same whole yen of principal.
class EqualPrincipalStepper : public StepperBase {
public:
    explicit EqualPrincipalStepper(const LoanTerms& terms, ScenarioEvents events = {});
    ScheduleState Start() const { return StartWith(portion_, periodRate_); }
    // Without the total, for a row whose total is made of more than this payment.
    template <bool kWithTotal = true>
    ListingRow Row(const ScheduleState& state) const;
    // Applies the event after the row before `state`.
    void Apply(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome) const;

private:
    double portion_;
    double periodRate_;
};

// Level payments: every payment but the first and the last is the same P.
class LevelPaymentStepper : public StepperBase {
public:
    explicit LevelPaymentStepper(const LoanTerms& terms, ScenarioEvents events = {});
    ScheduleState Start() const { return StartWith(P_, r_); }
    ListingRow Row(const ScheduleState& state) const { return RowAs<ListingRow>(state); }
    // The row made in place as a row type with more to it (its own
    // members zero), so that it is never copied into one.
    template <typename Out>
    Out RowAs(const ScheduleState& state) const;
    void Apply(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome) const;
    // After a prepayment that left a balance: 期間短縮型 finds the fewest rows
    // whose payment is at most P, 返済額軽減型 spreads the balance over the
    // rows left (when `mayRise`, or when that lowers P). False when 期間短縮型
    // keeps every row because P is below the level payment over them.
    bool Respread(PrepaymentMode mode, ScheduleState& state, bool mayRise) const;
    // 期間短縮型（返済額据置） of `amount` after row state.next − 1, the balance
    // above it: drops the rows whose principal it covers; what it prepaid.
    double DropRows(double amount, ScheduleState& state, EventOutcome& outcome) const;

private:
    // The first row and the last, which differ from the rows between.
    ListingRow EdgeRow(const ScheduleState& state) const;

    double r_;
    double P_;
    std::int32_t firstMonths_;
};

// The level payment with which m payments, one period apart and the first
// one period from now, repay the balance B at the rate r of a period.
double LevelPaymentFor(double B, std::int32_t m, double r);

// The level payment with which `count` payments at the rate r of a period
// repay `amount` when the first falls `monthsToFirst` months after the
// borrowing month's period; with the first period's months.
struct FirstLevelPayment {
    double payment;
    std::int32_t firstMonths;
};
FirstLevelPayment LevelPaymentAfterFirstPeriod(double amount, std::int32_t count, double r, const LoanTerms& terms,
                                               std::int32_t monthsToFirst);

// x to the power n by square-and-multiply, storing to double after every
// multiplication (the last, unneeded square included).
double Ruijou(double x, std::int32_t n);


// A refinance's first steps, for both schedules: the costs added when the
// new loan takes them, its rates, its last row; the new loan's rows.
std::int32_t ApplyRefinance(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome);

// Inline, so that the loops that work out millions of rows keep their values in registers.
template <bool kWithTotal>
[[gnu::always_inline]] inline ListingRow EqualPrincipalStepper::Row(const ScheduleState& state) const
{
    // The last payment repays what is left.
    const double portion = state.next == state.last ? state.balance : state.payment;
    const Extended before = state.balance;  // widened once for its two uses
    const double interest = Store(Mul(before, state.rate));
    const double payment = Store(Add(portion, interest));
    const double total = kWithTotal ? Store(Add(state.total, payment)) : 0;
    const double balance = Store(Sub(before, portion));
    return {static_cast<std::int32_t>(state.next), state.date.year, state.date.month, payment, interest, portion,
            total, balance};
}

template <typename Out>
[[gnu::always_inline]] inline Out LevelPaymentStepper::RowAs(const ScheduleState& state) const
{
    if (state.next == 1 || state.next == state.last) [[unlikely]] {
        Out row{};
        static_cast<ListingRow&>(row) = EdgeRow(state);
        return row;
    }
    const double B = state.balance;
    const double P = state.payment;
    const double interest = Store(Int(Mul(B, state.rate)));
    const double principal = Store(Sub(P, interest));
    const double balance = Store(Sub(B, principal));
    const double total = Store(Add(state.total, P));
    const ListingRow row{static_cast<std::int32_t>(state.next), state.date.year, state.date.month, P, interest, principal,
                         total, balance};
    if constexpr (std::is_same_v<Out, ListingRow>)
        return row;
    else
        return Out{row};
}

}  // namespace hensai
