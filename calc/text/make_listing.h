// The two schedules' listings as lines, in the order the window fills them:
// emptied, the header, then each row as soon as it is worked out.
#pragma once

#include "calc/schedule/schedule.h"
#include "calc/terms/loan_terms.h"
#include "calc/text/listing.h"

namespace hensai {

// The listing of equal-principal repayment ("元金均等返済"): emptied, the
// header, then a row per payment. Leaves the final balance in terms.Gankin.
void MakeGankinKintou(LoanTerms& terms, Listing& listing);

// The listing of level repayment ("元利均等返済").
void MakeGanriKintou(const LoanTerms& terms, Listing& listing);

}  // namespace hensai
