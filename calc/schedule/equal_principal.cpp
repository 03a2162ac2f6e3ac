/*
 * Sets up a loan repaid in equal whole-yen portions of principal and applies events to its running
 * state. The constructor fixes the plain portion and period rate; Apply then changes the rate,
 * portion, balance or last row as each event asks, and copies the resulting portion and last row
 * to the outcome.
 */
#include "calc/number/extended.h"
#include "calc/schedule/schedule.h"

#include <algorithm>

namespace hensai {

// The portion is cut to whole yen: 10,000,000 over 360 rows gives 27,777, which leaves 280 yen
// uncovered.
EqualPrincipalStepper::EqualPrincipalStepper(const LoanTerms& terms, ScenarioEvents events)
    : StepperBase(terms, std::move(events)),
      portion_(Store(Int(Div(terms.Gankin, terms.Kaisuu)))),
      periodRate_(Store(Div(terms.Riritsu, terms.KubunKaisuu)))
{
}

void EqualPrincipalStepper::Apply(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome) const
{
    const std::int64_t k = state.next - 1;
    // A new rate leaves the portion alone, since interest is no part of it.
    if (event.kind == ScheduleEvent::Kind::RateChange) {
        state.rate = RatesOf(event, terms_).periodRate;
    } else if (event.kind == ScheduleEvent::Kind::Refinance) {
        const std::int32_t rows = ApplyRefinance(event, state, outcome);
        state.rate = RatesOf(event, terms_).periodRate;
        state.payment = Store(Int(Div(state.balance, rows)));
    } else if (event.mode == PrepaymentMode::Keep) {
        // As many whole portions as the amount covers, never the last row's.
        const auto dropRows = [&](double amount) {
            // Guards the division: with no portion, no row can be dropped.
            if (!(state.payment > 0))
                return 0.0;
            const auto whole = static_cast<std::int64_t>(Store(Int(Div(amount, state.payment))));
            // At least one row stays: with 100 of 360 rows done, at most 259 go.
            const std::int64_t dropped = std::min(whole, state.last - k - 1);
            const double covered = Store(Mul(static_cast<double>(dropped), state.payment));
            state.balance = Store(Sub(state.balance, covered));
            state.last -= dropped;
            outcome.rowsDropped = dropped;
            return covered;
        };
        // A refusal leaves before `applied` is set; a false from ApplyPrepayment below still
        // counts as applied.
        if (!KeepPayment(event, state, outcome, dropRows))
            return;
    } else if (ApplyPrepayment(event, state, outcome)) {
        const std::int64_t m = state.last - k;
        if (event.mode == PrepaymentMode::Reduce) {
            state.payment = Store(Int(Div(state.balance, static_cast<std::int32_t>(m))));
        } else if (state.payment != 0) {
            // As many rows as whole portions fit the balance, one more for a remainder.
            const Extended q = Int(Div(state.balance, state.payment));
            // Rounded up: 1,000,000 at 27,777 is 36 portions and 28 yen, so 37 rows.
            std::int64_t rows = static_cast<std::int64_t>(Store(q));
            if (!(Mul(q, state.payment) == Extended(state.balance)))
                ++rows;
            // Held to the rows that were left, as the rounding up could otherwise lengthen the
            // loan.
            state.last = k + std::min(rows, m);
        }
    }
    outcome.applied = true;
    outcome.payment = state.payment;
    outcome.last = state.last;
}

}  // namespace hensai
