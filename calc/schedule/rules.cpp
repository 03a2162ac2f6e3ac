#include "calc/schedule/rules.h"

#include <cmath>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"

namespace hensai {

LevelWithRules::LevelWithRules(const LoanTerms& terms, ScenarioEvents events)
    : level_(terms, std::move(events)), reviewInterval_(60 / terms.KubunTsuki)
{
}

RulesListingRow LevelWithRules::RowWithUnpaid(const ScheduleState& state) const
{
    const double B = state.balance;
    const double P = state.payment;
    const double U = state.unpaid;
    const double interestDue = Store(Int(Mul(B, state.rate)));
    const double owed = Store(Add(Store(Add(B, interestDue)), U));
    RulesListingRow row;
    // A row that owes no more than P, or the last, pays all that is owed and ends the schedule.
    row.settles = state.next == state.last || owed <= P;
    const double payment = row.settles ? owed : P;
    // Unpaid interest first, then the interest due, then principal.
    const double toUnpaid = std::min(U, payment);
    const double rest = Store(Sub(payment, toUnpaid));
    const double toInterest = std::min(interestDue, rest);
    row.unpaid = Store(Add(Store(Sub(U, toUnpaid)), Store(Sub(interestDue, toInterest))));
    row.unpaidShown = U > 0 || row.unpaid > 0;
    row.byTheRules = true;
    const double principal = Store(Sub(rest, toInterest));
    static_cast<ListingRow&>(row) = {static_cast<std::int32_t>(state.next),
                                     state.date.year,
                                     state.date.month,
                                     payment,
                                     Store(Add(toUnpaid, toInterest)),
                                     principal,
                                     Store(Add(state.total, payment)),
                                     Store(Sub(B, principal))};
    return row;
}

namespace {

// Below 2^52 in magnitude: whole numbers add and subtract exactly in double.
bool ExactlyWhole(double x) { return std::fabs(x) < 0x1p52; }

// Whether the next rows may be the plain ones (they stay so while they are).
void MayBePlain(ScheduleState& state)
{
    state.plainUnderRules = state.unpaid == 0 && ExactlyWhole(state.balance) && ExactlyWhole(state.payment);
}

}  // namespace

void LevelWithRules::AdvanceByTheRules(ScheduleState& state, const RulesListingRow& row) const
{
    state.unpaid = row.unpaid;
    if (row.settles)
        state.last = row.number;
    MayBePlain(state);
}

std::int64_t LevelWithRules::PlainRowsEnd(const ScheduleState& state, std::int64_t stop) const
{
    if (!state.rulesApplied)
        return stop;
    // The first row has its own period, the last settles; a negative rate
    // makes the interest grow as the balance falls.
    if (!state.plainUnderRules || state.next < 2 || state.rate < 0 || state.payment <= 0 || state.balance <= 0)
        return state.next;
    // A row whose interest P covers repays principal, so the next one owes
    // no more interest: every row to the next event is covered.
    if (Store(Int(Mul(state.balance, state.rate))) > state.payment)
        return state.next;
    // Each row repays at most P of whole yen: the balance stays above 0
    // (no row settles) for the j rows with j·P < B.
    const auto B = static_cast<std::int64_t>(state.balance);
    const auto P = static_cast<std::int64_t>(state.payment);
    return std::min({stop, state.last, state.next + (B - 1) / P});
}

void LevelWithRules::Apply(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome) const
{
    if (event.kind == ScheduleEvent::Kind::Refinance || state.refinanced) {
        // The new loan takes over the unpaid interest and is a fixed-rate
        // one: from here the plain schedule's own arithmetic.
        if (event.kind == ScheduleEvent::Kind::Refinance) {
            outcome.settledUnpaid = state.unpaid;
            state.balance = Store(Add(state.balance, state.unpaid));
            state.unpaid = 0;
            state.refinanced = true;
            state.rulesApplied = false;
            state.lastReviewCapped = false;
        }
        level_.Apply(event, state, outcome);
        MayBePlain(state);
        return;
    }
    if (event.kind == ScheduleEvent::Kind::RateChange) {
        // The rates change; the payment stays until a review.
        const ChangedRates rates = RatesOf(event, Terms());
        state.rate = rates.levelRate;
        state.riritsu = rates.riritsu;
        state.rulesApplied = true;
        MayBePlain(state);
    } else if (!state.rulesApplied) {
        level_.Apply(event, state, outcome);
        return;
    } else {
        // Unpaid interest first, then the balance.
        const double U = state.unpaid;
        const double toUnpaid = std::min(event.amount, U);
        const double rest = Store(Sub(event.amount, toUnpaid));
        double toBalance = 0;
        const bool keep = event.mode == PrepaymentMode::Keep;
        if (keep && rest < state.balance) {
            // 期間短縮型（返済額据置）: what is left drops the rows it covers.
            toBalance = rest > 0 ? level_.DropRows(rest, state, outcome) : 0;
            if (toUnpaid == 0 && toBalance == 0) {
                outcome.skipReason = SkipReason::BelowNextPrincipal;
                return;
            }
        } else {
            if (keep)
                outcome.rowsDropped = state.last - (state.next - 1);
            toBalance = std::min(rest, state.balance);
            state.balance = Store(Sub(state.balance, toBalance));
        }
        state.unpaid = Store(Sub(U, toUnpaid));
        const double repaid = Store(Add(toUnpaid, toBalance));
        state.total = Store(Add(state.total, repaid));
        outcome.repaid = repaid;
        outcome.total = state.total;
        outcome.balance = state.balance;
        outcome.unpaid = state.unpaid;
        outcome.unpaidShown = U > 0;
        outcome.splitByRules = true;
        outcome.repaidUnpaid = toUnpaid;
        if (state.balance == 0)
            state.last = state.next - 1;
        else if (!keep)
            // Between reviews the payment never rises.
            outcome.termKept = !level_.Respread(event.mode, state, false);
        MayBePlain(state);
    }
    outcome.applied = true;
    outcome.payment = state.payment;
    outcome.last = state.last;
}

bool LevelWithRules::ReviewAfter(ScheduleState& state, ScheduleEvent& review, EventOutcome& outcome) const
{
    const std::int64_t k = state.next - 1;
    if (!state.rulesApplied || k % reviewInterval_ != 0 || k >= state.last ||
        (state.riritsu == state.riritsuOfPayment && !state.lastReviewCapped))
        return false;
    review.date = DateOfRow(Terms(), k);
    double computed = 0;
    double cap = 0;
    try {
        computed = LevelPaymentFor(state.balance, static_cast<std::int32_t>(state.last - k), state.rate);
        cap = Store(Int(Mul(state.payment, 1.25)));
    } catch (const Error& error) {
        RaiseNamed(error, "返済額の見直し " + DateText(review.date));
    }
    const bool capped = computed > cap;
    state.payment = capped ? cap : computed;
    state.riritsuOfPayment = state.riritsu;
    state.lastReviewCapped = capped;
    MayBePlain(state);
    outcome.payment = state.payment;
    outcome.computed = computed;
    outcome.cap = cap;
    outcome.capped = capped;
    outcome.unpaid = state.unpaid;
    return true;
}

}  // namespace hensai
