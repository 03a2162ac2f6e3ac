#include "calc/views/chart_samples.h"

#include <algorithm>

namespace hensai {

std::vector<BalancePoint> SampleBalance(const ComputedListing& listing, std::int64_t count)
{
    const std::int64_t rows = listing.RowsDone();
    std::vector<BalancePoint> points;
    if (rows <= kRowsSampledInOneRun) {
        // Every row's balance in one run, then every step-th kept.
        const std::int64_t step = std::max<std::int64_t>(1, (rows + count - 1) / std::max<std::int64_t>(1, count));
        points.push_back({0, listing.StateBefore(1).ShownBalance()});
        listing.ForEachRow(1, rows, [&](const ListingRow& row) {
            if (row.number % step == 0 || row.number == rows)
                points.push_back({row.number, row.balance});
        });
        return points;
    }
    // The balance a checkpoint holds is the one after the row before it: no row is made.
    const std::int64_t interval = ComputedListing::kCheckpointInterval;
    const std::int64_t checkpoints = rows / interval;
    std::int64_t previous = -1;
    for (std::int64_t i = 0; i <= count; ++i) {
        const std::int64_t checkpoint = checkpoints * i / count;
        const std::int64_t row = checkpoint * interval;
        if (checkpoint == previous || row >= rows)
            continue;
        previous = checkpoint;
        points.push_back({row, listing.StateBefore(row + 1).ShownBalance()});
    }
    // The last row as the listing shows it: the step past it may be what failed.
    listing.ForEachRow(rows, 1, [&](const ListingRow& row) { points.push_back({rows, row.balance}); });
    return points;
}

std::vector<YearRecord> SampleYears(const YearlyLines& years, std::int64_t count)
{
    const std::int64_t total = years.LineCount() - 1;
    std::vector<YearRecord> sampled;
    if (total <= 0 || count <= 0)
        return sampled;
    const std::int64_t shown = std::min(total, count);
    for (std::int64_t i = 0; i < shown; ++i)
        sampled.push_back(years.Year(shown == 1 ? 0 : (total - 1) * i / (shown - 1)));
    return sampled;
}

}  // namespace hensai
