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

}  // namespace hensai
