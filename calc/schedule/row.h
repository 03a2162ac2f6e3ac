// One row of a schedule, as the steppers make it and every format shows it,
// and the step from one payment date to the next.
#pragma once

#include <cstdint>

#include "calc/number/extended.h"

namespace hensai {

// The values of one payment, in the order of the row's columns.
struct ListingRow {
    std::int32_t number;
    std::int32_t year;
    std::int32_t month;
    double payment;
    double interest;
    double principal;
    double total;
    double balance;
};

struct YearMonth {
    std::int32_t year;
    std::int32_t month;
    bool operator==(const YearMonth&) const = default;
};

// One repayment period later; raises EIntOverflow when the year overflows.
// Inline: it is a step of every row.
inline YearMonth NextPaymentMonth(std::int32_t year, std::int32_t month, std::int32_t kubunKaisuu)
{
    if (kubunKaisuu == 2) {
        if (month >= 7)
            return {AddInt(year, 1), SubInt(month, 6)};
        return {year, AddInt(month, 6)};
    }
    if (month >= 12)
        return {AddInt(year, 1), 1};
    return {year, AddInt(month, 1)};
}

}  // namespace hensai
