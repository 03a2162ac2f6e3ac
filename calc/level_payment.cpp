#include "calc/extended.h"
#include "calc/fill_listing.h"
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

void MakeGanriKintou(const LoanTerms& terms, Listing& listing)
{
    // The level payment P, before the listing is touched.
    const double r = Store(Mul(terms.KubunTsuki, terms.RiritsuTsuki));
    const double x = Store(Add(1, r));
    const double R = Ruijou(x, NegInt(terms.Kaisuu));
    const Extended D = Sub(1, R);
    const std::int32_t firstMonths = AddInt(terms.KikanTsuki, 1);
    const Extended A = Add(Mul(firstMonths, terms.RiritsuTsuki), 1);
    Extended Q = Div(A, D);
    const Extended E = Add(Div(1, r), 1);
    Q = Div(Q, E);
    Q = Mul(Q, terms.Gankin);
    const double P = Store(Int(Q));

    double B = terms.Gankin;
    double total = 0;

    FillListing(listing, terms.Kaisuu, {terms.SyokaiNen, terms.SyokaiTsuki}, terms.KubunKaisuu, [&](std::int32_t i) {
        double interest = i == 1 ? Store(Int(Mul(Mul(B, terms.RiritsuTsuki), firstMonths)))
                                 : Store(Int(Mul(B, r)));
        double payment = i == terms.Kaisuu ? Store(Add(B, interest)) : P;
        const double principal = Store(Sub(payment, interest));
        B = Store(Sub(B, principal));
        if (i == 1) {
            // The row shows the interest of the actual first period: months and days.
            interest = Store(Int(Mul(Add(Mul(terms.KikanTsuki, terms.RiritsuTsuki),
                                         Mul(terms.KikanHi, terms.RiritsuHi)),
                                     terms.Gankin)));
            payment = Store(Add(principal, interest));
        }
        total = Store(Add(total, payment));
        return RowAmounts{payment, interest, principal, total, B};
    });
}

}  // namespace hensai
