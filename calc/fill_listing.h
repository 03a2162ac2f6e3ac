// The order in which both schedules fill the listing.
#pragma once

#include <cstdint>

#include "calc/listing.h"

namespace hensai {

struct RowAmounts {
    double payment;
    double interest;
    double principal;
    double total;
    double balance;
};

// Empties the listing and adds the header, then for payments 1 to `count`
// adds each row as soon as `computeRow(i)` has worked it out, stepping the
// date one period after each. An error leaves the lines added so far.
template <typename ComputeRow>
void FillListing(Listing& listing, std::int32_t count, YearMonth date, std::int32_t kubunKaisuu,
                 ComputeRow computeRow)
{
    listing.Clear();
    listing.Add(MakeHeaderLine());
    for (std::int32_t i = 1; i <= count; ++i) {
        const RowAmounts row = computeRow(i);
        listing.Add(MakeRowLine(i, date.year, date.month, row.payment, row.interest, row.principal, row.total,
                                row.balance)
                        .view());
        date = NextPaymentMonth(date.year, date.month, kubunKaisuu);
    }
}

}  // namespace hensai
