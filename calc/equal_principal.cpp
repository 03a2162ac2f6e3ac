/*
 * Fixes what stays constant across equal-principal rows: the principal portion, truncated toward
 * zero, and the period rate.
 */
#include "calc/extended.h"
#include "calc/schedule.h"

namespace hensai {

EqualPrincipalStepper::EqualPrincipalStepper(const LoanTerms& terms)
    : StepperBase(terms),
      portion_(Store(Int(Div(terms.Gankin, terms.Kaisuu)))),
      periodRate_(Store(Div(terms.Riritsu, terms.KubunKaisuu)))
{
}

}  // namespace hensai
