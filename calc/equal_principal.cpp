#include "calc/extended.h"
#include "calc/schedule.h"

namespace hensai {

EqualPrincipalStepper::EqualPrincipalStepper(const LoanTerms& terms)
    : terms_(terms),
      rowCount_(terms.Kaisuu > 0 ? terms.Kaisuu : 0),
      portion_(Store(Int(Div(terms.Gankin, terms.Kaisuu)))),
      periodRate_(Store(Div(terms.Riritsu, terms.KubunKaisuu)))
{
}

ScheduleState EqualPrincipalStepper::Start() const
{
    return {1, {terms_.SyokaiNen, terms_.SyokaiTsuki}, terms_.Gankin, 0};
}

ListingRow EqualPrincipalStepper::Row(const ScheduleState& state) const
{
    // The last payment repays what is left.
    const double portion = state.next == terms_.Kaisuu ? state.balance : portion_;
    const double interest = Store(Mul(state.balance, periodRate_));
    const double payment = Store(Add(portion, interest));
    const double total = Store(Add(state.total, payment));
    const double balance = Store(Sub(state.balance, portion));
    return {static_cast<std::int32_t>(state.next), state.date.year, state.date.month, payment, interest, portion,
            total, balance};
}

void EqualPrincipalStepper::Advance(ScheduleState& state, const ListingRow& row) const
{
    state.balance = row.balance;
    state.total = row.total;
    ++state.next;
    state.date = NextPaymentMonth(row.year, row.month, terms_.KubunKaisuu);
}

}  // namespace hensai
