// The two repayment schedules. Each works out what it needs first, then
// empties the listing, adds the header and one row per payment as it goes;
// an error ends it where it arises, leaving the lines added so far.
#pragma once

#include <cstdint>

#include "calc/listing.h"
#include "calc/loan_terms.h"

namespace hensai {

// Equal principal ("元金均等返済"). Lowers terms.Gankin as the running balance.
void MakeGankinKintou(LoanTerms& terms, Listing& listing);

// Level payments ("元利均等返済").
void MakeGanriKintou(const LoanTerms& terms, Listing& listing);

// x to the power n by square-and-multiply, storing to double after every
// multiplication (the last, unneeded square included).
double Ruijou(double x, std::int32_t n);

}  // namespace hensai
