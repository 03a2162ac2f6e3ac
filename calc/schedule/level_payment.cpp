/*
 * Works out the level-payment schedule: one payment per period, fixed so that the last row clears
 * the balance. The constructor derives the period rate and the opening payment, EdgeRow makes the
 * first and last rows, and Apply alters the shared ScheduleState between rows. An event changes
 * the rate, balance or last row first, and the payment is then derived again from those values.
 * Each Store fixes an intermediate result as a double, so the order of operations is part of the
 * result.
 */
#include "calc/number/extended.h"
#include "calc/schedule/schedule.h"

namespace hensai {

// Powers by repeated squaring; a negative n takes the reciprocal once at the end. For n = -5, R
// becomes x, then x^5 by way of x^4, and 1/x^5 is returned; n = 0 gives 1.
double Ruijou(double x, std::int32_t n)
{
    std::int32_t b = n < 0 ? NegInt(n) : n;
    double R = 1.0;
    double X = x;
    while (b > 0) {
        if (b % 2 == 1)
            R = Store(Mul(R, X));
        X = Store(Mul(X, X));
        b /= 2;
    }
    return n < 0 ? Store(Div(1, R)) : R;
}

// Equals B * r / (1 - (1 + r)^-m), cut to a whole amount; r and m must not be 0, as both lead to a
// divisor of 0. With B = 100000, m = 2 and r = 0.01 the quotient is about 50751.24, so 50751.
double LevelPaymentFor(double B, std::int32_t m, double r)
{
    const double x = Store(Add(1, r));
    const double R = Ruijou(x, NegInt(m));
    const Extended D = Sub(1, R);
    const Extended A = Add(r, 1);
    Extended Q = Div(A, D);
    const Extended E = Add(Div(1, r), 1);
    Q = Div(Q, E);
    Q = Mul(Q, B);
    return Store(Int(Q));
}

FirstLevelPayment LevelPaymentAfterFirstPeriod(double amount, std::int32_t count, double r, const LoanTerms& terms,
                                               std::int32_t monthsToFirst)
{
    const double x = Store(Add(1, r));
    const double R = Ruijou(x, NegInt(count));
    const Extended D = Sub(1, R);
    const std::int32_t firstMonths = AddInt(terms.KikanTsuki, monthsToFirst);
    // The first period grows by simple interest over its own months, where LevelPaymentFor has 1 +
    // r.
    const Extended A = Add(Mul(firstMonths, terms.RiritsuTsuki), 1);
    Extended Q = Div(A, D);
    const Extended E = Add(Div(1, r), 1);
    Q = Div(Q, E);
    Q = Mul(Q, amount);
    return {Store(Int(Q)), firstMonths};
}

LevelPaymentStepper::LevelPaymentStepper(const LoanTerms& terms, ScenarioEvents events)
    : StepperBase(terms, std::move(events))
{
    // The level payment P, before the listing is touched.
    r_ = Store(Mul(terms.KubunTsuki, terms.RiritsuTsuki));
    const FirstLevelPayment first = LevelPaymentAfterFirstPeriod(terms.Gankin, terms.Kaisuu, r_, terms, 1);
    P_ = first.payment;
    firstMonths_ = first.firstMonths;
}

ListingRow LevelPaymentStepper::EdgeRow(const ScheduleState& state) const
{
    const double B = state.balance;
    const bool first = state.next == 1;
    double interest =
        first ? Store(Int(Mul(Mul(B, terms_.RiritsuTsuki), firstMonths_))) : Store(Int(Mul(B, state.rate)));
    // The last payment takes whatever balance rounding has left, so the row ends at 0.
    double payment = state.next == state.last ? Store(Add(B, interest)) : state.payment;
    const double principal = Store(Sub(payment, interest));
    const double balance = Store(Sub(B, principal));
    if (first) {
        // The row shows the interest of the actual first period: months and days.
        interest = Store(Int(Mul(Add(Mul(terms_.KikanTsuki, terms_.RiritsuTsuki), Mul(terms_.KikanHi, terms_.RiritsuHi)),
                                 terms_.Gankin)));
        // Principal and balance are already settled from the level interest; only the payment
        // shown, and the total after it, follow the actual first period.
        payment = Store(Add(principal, interest));
    }
    const double total = Store(Add(state.total, payment));
    return {static_cast<std::int32_t>(state.next), state.date.year, state.date.month, payment, interest, principal,
            total, balance};
}

// Returns false only when shortening finds that even all m remaining rows need more than the
// payment in force; the rows and that payment then stay.
bool LevelPaymentStepper::Respread(PrepaymentMode mode, ScheduleState& state, bool mayRise) const
{
    const std::int64_t k = state.next - 1;
    const auto m = static_cast<std::int32_t>(state.last - k);
    if (mode == PrepaymentMode::Reduce) {
        const double reduced = LevelPaymentFor(state.balance, m, state.rate);
        if (mayRise || reduced < state.payment)
            state.payment = reduced;
        return true;
    }
    // The fewest rows whose level payment is at most the one in force.
    const double P = state.payment;
    // Halving works because the level payment does not rise as rows are added.
    std::int32_t lo = 1;
    std::int32_t hi = m;
    const bool shortens = LevelPaymentFor(state.balance, hi, state.rate) <= P;
    if (shortens) {
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (LevelPaymentFor(state.balance, mid, state.rate) <= P)
                hi = mid;
            else
                lo = mid + 1;
        }
    } else {
        lo = hi;
    }
    state.last = k + lo;
    const double spread = LevelPaymentFor(state.balance, lo, state.rate);
    if (spread <= P)
        state.payment = spread;
    return shortens;
}

double LevelPaymentStepper::DropRows(double amount, ScheduleState& state, EventOutcome& outcome) const
{
    // The rows to come as they stand, no event or review among them; never
    // the last, whose principal is the whole balance.
    double b = state.balance;
    double covered = 0;
    std::int64_t dropped = 0;
    for (std::int64_t t = state.next; t < state.last; ++t) {
        const double interest = Store(Int(Mul(b, state.rate)));
        const double principal = Store(Sub(state.payment, interest));
        // Only whole rows are dropped: with principals 40, 45 and 50, an amount of 100 drops two
        // and returns 85.
        if (principal <= 0 || Store(Add(principal, covered)) > amount)
            break;
        covered = Store(Add(covered, principal));
        b = Store(Sub(b, principal));
        ++dropped;
    }
    state.balance = b;
    state.last -= dropped;
    outcome.rowsDropped = dropped;
    return covered;
}

void LevelPaymentStepper::Apply(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome) const
{
    const std::int64_t k = state.next - 1;
    if (event.kind == ScheduleEvent::Kind::RateChange) {
        // The new rate must be in place before the payment is derived from it.
        state.rate = RatesOf(event, terms_).levelRate;
        state.payment = LevelPaymentFor(state.balance, static_cast<std::int32_t>(state.last - k), state.rate);
    } else if (event.kind == ScheduleEvent::Kind::Refinance) {
        const std::int32_t rows = ApplyRefinance(event, state, outcome);
        state.rate = RatesOf(event, terms_).levelRate;
        state.payment = LevelPaymentFor(state.balance, rows, state.rate);
    } else if (event.mode == PrepaymentMode::Keep) {
        if (!KeepPayment(event, state, outcome, [&](double amount) { return DropRows(amount, state, outcome); }))
            return;
    } else if (ApplyPrepayment(event, state, outcome)) {
        Respread(event.mode, state, true);
    }
    outcome.applied = true;
    outcome.payment = state.payment;
    outcome.last = state.last;
}

}  // namespace hensai
