// A listing computed once, in the background, and kept not as text but as
// the schedule's running state every few thousand rows: any line can be made
// again on demand, so a listing of any length takes little memory.
//
// One thread runs Compute; any other may read the rows done so far while it
// runs. Rows are published in whole chunks, each after its checkpoint.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>

#include "calc/listing.h"
#include "calc/listing_text.h"
#include "calc/schedule.h"

namespace hensai {

class ComputedListing {
public:
    enum class Outcome { Running, Completed, Stopped, Failed };

    static constexpr std::int64_t kCheckpointInterval = 4096;

    // The separators are those the lines will be made with, whenever that is.
    ComputedListing(const ScheduleStepper& stepper, const Separators& separators);

    // Works out every row, or until `stop` is set or an error arises; the
    // error is kept, not raised.
    void Compute(const std::atomic<bool>& stop);

    std::int64_t RowCount() const { return rowCount_; }
    std::int64_t RowsDone() const { return rowsDone_.load(std::memory_order_acquire); }
    std::int64_t LineCount() const { return RowsDone() + 1; }  // the header and the rows done
    Outcome GetOutcome() const { return outcome_.load(std::memory_order_acquire); }
    bool Finished() const { return GetOutcome() != Outcome::Running; }
    // The error that ended a failed run.
    std::exception_ptr Error() const { return Finished() ? error_ : nullptr; }
    // The balance after the last row done, once finished.
    double FinalBalance() const { return finalBalance_; }

    // The bytes of the header and the rows done, made afresh from the start.
    ListingText Text(ListingFormat format) const { return ListingText(stepper_, RowsDone(), separators_, format); }

    // Hands rows first .. first + count - 1 (numbered from 1, all among
    // those done) to onRow(const ListingRow&), recomputed from the nearest
    // checkpoint before them.
    template <typename OnRow>
    void ForEachRow(std::int64_t first, std::int64_t count, OnRow&& onRow) const
    {
        if (count <= 0)
            return;
        ScheduleState state = checkpoints_[(first - 1) / kCheckpointInterval];
        RunRows(stepper_, state, first, [](const ListingRow&) {});
        // The step past the last row is not taken: it may be the one that failed.
        RunRows(stepper_, state, first + count - 1, onRow);
        CatchUpEvents(stepper_, state);
        onRow(std::visit([&](const auto& method) { return method.Row(state); }, stepper_));
    }

    // Hands lines first .. first + count - 1 (0 is the header) to
    // onLine(std::string_view), as code page 932 bytes.
    template <typename OnLine>
    void ForEachLine(std::int64_t first, std::int64_t count, OnLine&& onLine) const
    {
        if (count > 0 && first == 0) {
            onLine(MakeHeaderLine());
            ++first;
            --count;
        }
        ForEachRow(first, count, [&](const ListingRow& row) { onLine(MakeRowLine(row, separators_).view()); });
    }

private:
    ScheduleStepper stepper_;
    Separators separators_;
    std::int64_t rowCount_;
    // The state before rows 1, 1 + kCheckpointInterval, 1 + 2 kCheckpointInterval, …
    std::unique_ptr<ScheduleState[]> checkpoints_;
    std::atomic<std::int64_t> rowsDone_{0};
    std::atomic<Outcome> outcome_{Outcome::Running};
    std::exception_ptr error_;
    double finalBalance_;
};

}  // namespace hensai
