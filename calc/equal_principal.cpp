#include "calc/extended.h"
#include "calc/fill_listing.h"
#include "calc/schedule.h"

namespace hensai {

void MakeGankinKintou(LoanTerms& terms, Listing& listing)
{
    double portion = Store(Int(Div(terms.Gankin, terms.Kaisuu)));
    const double periodRate = Store(Div(terms.Riritsu, terms.KubunKaisuu));
    double total = 0;

    FillListing(listing, terms.Kaisuu, {terms.SyokaiNen, terms.SyokaiTsuki}, terms.KubunKaisuu, [&](std::int32_t i) {
        if (i == terms.Kaisuu)
            portion = terms.Gankin;  // the last payment repays what is left
        const double interest = Store(Mul(terms.Gankin, periodRate));
        const double payment = Store(Add(portion, interest));
        total = Store(Add(total, payment));
        terms.Gankin = Store(Sub(terms.Gankin, portion));
        return RowAmounts{payment, interest, portion, total, terms.Gankin};
    });
}

}  // namespace hensai
