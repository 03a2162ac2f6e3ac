#include "calc/extended.h"
#include "calc/schedule.h"

namespace hensai {

void MakeGankinKintou(LoanTerms& terms, Listing& listing)
{
    double portion = Store(Int(Div(terms.Gankin, terms.Kaisuu)));
    const double periodRate = Store(Div(terms.Riritsu, terms.KubunKaisuu));
    double total = 0;
    YearMonth date{terms.SyokaiNen, terms.SyokaiTsuki};

    listing.Clear();
    listing.Add(MakeHeaderLine());

    const std::int32_t count = terms.Kaisuu;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (i == terms.Kaisuu)
            portion = terms.Gankin;  // the last payment repays what is left
        const double interest = Store(Mul(terms.Gankin, periodRate));
        const double payment = Store(Add(portion, interest));
        total = Store(Add(total, payment));
        terms.Gankin = Store(Sub(terms.Gankin, portion));
        listing.Add(MakeRowLine(i, date.year, date.month, payment, interest, portion, total, terms.Gankin).view());
        date = NextPaymentMonth(date.year, date.month, terms.KubunKaisuu);
    }
}

}  // namespace hensai
