#include "calc/views/chart_samples.h"

#include <algorithm>

namespace hensai {

namespace {

template <typename Row>
double UnpaidAfter(const Row& row)
{
    if constexpr (requires { row.unpaid; })
        return row.unpaid;
    else
        return 0;
}

}  // namespace

std::vector<BalancePoint> SampleBalance(const ComputedListing& listing, std::int64_t count)
{
    const std::int64_t rows = listing.RowsDone();
    std::vector<BalancePoint> points;
    ScheduleState state = listing.StateBefore(1);
    points.push_back({0, state.ShownBalance(), state.unpaid});
    if (rows <= kRowsSampledInOneRun) {
        // Every row in one run up to the last, then every step-th kept.
        const std::int64_t step = std::max<std::int64_t>(1, (rows + count - 1) / std::max<std::int64_t>(1, count));
        RunRows(listing.Stepper(), state, rows, [&](const auto& row) {
            if (row.number % step == 0)
                points.push_back({row.number, row.balance, UnpaidAfter(row)});
        });
    } else {
        // The balance a checkpoint holds is the one after the row before it: no row is made.
        const std::int64_t interval = ComputedListing::kCheckpointInterval;
        const std::int64_t checkpoints = rows / interval;
        std::int64_t previous = 0;
        for (std::int64_t i = 1; i <= count; ++i) {
            const std::int64_t checkpoint = checkpoints * i / count;
            const std::int64_t row = checkpoint * interval;
            if (checkpoint == previous || row >= rows)
                continue;
            previous = checkpoint;
            const ScheduleState before = listing.StateBefore(row + 1);
            points.push_back({row, before.ShownBalance(), before.unpaid});
        }
    }
    // The last row as the listing shows it: the step past it may be what failed.
    if (rows > 0) {
        state = listing.StateBefore(rows);
        CatchUpEvents(listing.Stepper(), state);
        std::visit(
            [&](const auto& method) {
                const auto row = method.Row(state);
                points.push_back({rows, row.balance, UnpaidAfter(row)});
            },
            listing.Stepper());
    }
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
