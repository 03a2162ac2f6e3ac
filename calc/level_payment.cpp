/*
 * Works out the level payment once in the constructor, using Ruijou for the power, then EdgeRow
 * applies it to one row, with special cases for the first and last payments.
 */
#include "calc/extended.h"
#include "calc/schedule.h"

namespace hensai {

// Squares and multiplies, rounding to double at each step. For n = -5, R becomes x, then x^5, and
// the result is 1 / x^5.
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

LevelPaymentStepper::LevelPaymentStepper(const LoanTerms& terms)
    : StepperBase(terms)
{
    // The level payment P, before the listing is touched.
    r_ = Store(Mul(terms.KubunTsuki, terms.RiritsuTsuki));
    const double x = Store(Add(1, r_));
    const double R = Ruijou(x, NegInt(terms.Kaisuu));
    const Extended D = Sub(1, R);
    firstMonths_ = AddInt(terms.KikanTsuki, 1);
    const Extended A = Add(Mul(firstMonths_, terms.RiritsuTsuki), 1);
    // A zero rate makes R 1 and D 0, so this division raises EZeroDivide.
    Extended Q = Div(A, D);
    const Extended E = Add(Div(1, r_), 1);
    Q = Div(Q, E);
    Q = Mul(Q, terms.Gankin);
    P_ = Store(Int(Q));
}

ListingRow LevelPaymentStepper::EdgeRow(const ScheduleState& state) const
{
    const double B = state.balance;
    const bool first = state.next == 1;
    double interest = first ? Store(Int(Mul(Mul(B, terms_.RiritsuTsuki), firstMonths_))) : Store(Int(Mul(B, r_)));
    // The last payment is the whole balance plus its interest, whatever truncation left over.
    double payment = state.next == terms_.Kaisuu ? Store(Add(B, interest)) : P_;
    const double principal = Store(Sub(payment, interest));
    const double balance = Store(Sub(B, principal));
    // Principal and balance are already fixed from interest over firstMonths_ whole months, so
    // replacing the interest here changes only the payment and the total.
    if (first) {
        // The row shows the interest of the actual first period: months and days.
        interest = Store(Int(Mul(Add(Mul(terms_.KikanTsuki, terms_.RiritsuTsuki), Mul(terms_.KikanHi, terms_.RiritsuHi)),
                                 terms_.Gankin)));
        payment = Store(Add(principal, interest));
    }
    const double total = Store(Add(state.total, payment));
    return {static_cast<std::int32_t>(state.next), state.date.year, state.date.month, payment, interest, principal,
            total, balance};
}

}  // namespace hensai
