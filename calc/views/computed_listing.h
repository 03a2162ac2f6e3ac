// A listing computed once, in the background, and kept not as text but as
// the schedule's running state every few thousand rows: any line can be made
// again on demand, so a listing of any length takes little memory.
//
// One thread runs Compute; any other may read the rows done so far while it
// runs. Rows are published in whole chunks, each after its checkpoint; the
// lines of events, few and short, are kept as text.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "calc/views/line_source.h"
#include "calc/text/listing.h"
#include "calc/text/listing_text.h"
#include "calc/schedule/schedule.h"
#include "calc/schedule/summary.h"

namespace hensai {

class ComputedListing : public LineSource {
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
    // The header, the rows done and the events after them.
    std::int64_t LineCount() const override;
    Outcome GetOutcome() const { return outcome_.load(std::memory_order_acquire); }
    bool Finished() const { return GetOutcome() != Outcome::Running; }
    // The error that ended a failed run.
    std::exception_ptr Error() const { return Finished() ? error_ : nullptr; }
    // The balance after the last row done, once finished.
    double FinalBalance() const { return finalBalance_; }

    // What the rows done come to: for a running or stopped schedule, the
    // figures so far.
    ScheduleSummary SummarySoFar() const;

    const ScheduleStepper& Stepper() const { return stepper_; }
    const Separators& LineSeparators() const { return separators_; }
    // The state before row `row` (1 up to one past the rows done), from the
    // nearest checkpoint: the balance, the total and what is in force.
    ScheduleState StateBefore(std::int64_t row) const;

    // The bytes of the header and the rows done, made afresh from the start.
    ListingText Text(ListingFormat format) const { return ListingText(stepper_, RowsDone(), separators_, format); }

    // Hands rows first .. first + count - 1 (numbered from 1, all among
    // those done) to onRow, recomputed from the nearest checkpoint before them.
    void ForEachRow(std::int64_t first, std::int64_t count, const std::function<void(const ListingRow&)>& onRow) const;

    // Hands rows first .. last and the events after each of them to onRow
    // and onEvent: what a year of the yearly table is made of.
    void ForEachRowAndEvent(std::int64_t first, std::int64_t last,
                            const std::function<void(const ListingRow&)>& onRow,
                            const std::function<void(const EventOutcome&)>& onEvent) const;

    void ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const override;
    void ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const override;
    std::int64_t ShortestLine() const override;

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

    // An event's line and the number of rows before it.
    struct PlacedEvent {
        std::int64_t afterRows;
        std::string line;
        std::string record;  // CSV; empty for a skipped event
    };
    // Hands lines first .. (1 or more) to onRow(row) or onEvent(event).
    template <typename OnRow, typename OnEvent>
    void Walk(std::int64_t first, std::int64_t count, OnRow&& onRow, OnEvent&& onEvent) const;
    // Room for every event is made at the start: readers index it while
    // Compute appends.
    std::vector<PlacedEvent> events_;
    std::atomic<std::size_t> eventsDone_{0};
    // The events whose lines are among the rows done, and their number.
    std::size_t EventsShown(std::int64_t rowsDone) const;
    // Line `line` (1 or more) is event `event`, or else the row returned.
    std::int64_t PlaceOf(std::int64_t line, std::size_t shown, std::size_t& event) const;

    mutable std::mutex summaryLock_;
    ScheduleSummary summary_;
};

}  // namespace hensai
