#include "calc/extended.h"
#include "calc/schedule.h"

namespace hensai {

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
    : terms_(terms), rowCount_(terms.Kaisuu > 0 ? terms.Kaisuu : 0)
{
    // The level payment P, before the listing is touched.
    r_ = Store(Mul(terms.KubunTsuki, terms.RiritsuTsuki));
    const double x = Store(Add(1, r_));
    const double R = Ruijou(x, NegInt(terms.Kaisuu));
    const Extended D = Sub(1, R);
    firstMonths_ = AddInt(terms.KikanTsuki, 1);
    const Extended A = Add(Mul(firstMonths_, terms.RiritsuTsuki), 1);
    Extended Q = Div(A, D);
    const Extended E = Add(Div(1, r_), 1);
    Q = Div(Q, E);
    Q = Mul(Q, terms.Gankin);
    P_ = Store(Int(Q));
}

ScheduleState LevelPaymentStepper::Start() const
{
    return {1, {terms_.SyokaiNen, terms_.SyokaiTsuki}, terms_.Gankin, 0};
}

}  // namespace hensai
