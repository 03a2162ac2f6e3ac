// What the chart draws, sampled: a fixed number of points whatever the
// number of rows, taken at checkpoints when the rows are many, so that a
// chart of 2,147,483,647 rows costs no more than one of 120.
#pragma once

#include <cstdint>
#include <vector>

#include "calc/views/computed_listing.h"
#include "calc/schedule/summary.h"
#include "calc/views/yearly_lines.h"

namespace hensai {

struct BalancePoint {
    std::int64_t row;  // 0: before the first row
    double balance;    // after the row
    double unpaid;     // under the 5-year rules: the unpaid interest after the row
};

// Rows up to this many are all sampled in one run; beyond, samples fall on checkpoints.
constexpr std::int64_t kRowsSampledInOneRun = 200'000;

// About `count` + 1 points from row 0 to the last row done, evenly spread,
// the last row done always among them.
std::vector<BalancePoint> SampleBalance(const ComputedListing& listing, std::int64_t count);

// At most `count` years of the table, evenly spread, the first and the last among them.
std::vector<YearRecord> SampleYears(const YearlyLines& years, std::int64_t count);

}  // namespace hensai
