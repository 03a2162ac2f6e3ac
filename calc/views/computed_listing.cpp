#include "calc/views/computed_listing.h"

#include <algorithm>

#include "calc/text/event_lines.h"
#include "calc/text/records.h"

namespace hensai {

namespace {

// The shortest a row's line can be; an event's is shorter still.
constexpr std::int64_t kShortestRowLine = 67;
constexpr std::int64_t kShortestEventLine = 16;

}  // namespace

ComputedListing::ComputedListing(const ScheduleStepper& stepper, const Separators& separators)
    : stepper_(stepper),
      separators_(separators),
      rowCount_(hensai::RowCount(stepper)),
      // Not initialised: only the checkpoints reached take memory.
      checkpoints_(std::make_unique_for_overwrite<ScheduleState[]>(
          static_cast<std::size_t>(rowCount_ / kCheckpointInterval + 1)))
{
    checkpoints_[0] = Start(stepper);
    finalBalance_ = checkpoints_[0].balance;
    events_.reserve(std::visit([](const auto& method) { return method.Events().size(); }, stepper_));
    summary_.bonus = BonusSummaryOf(stepper_);
    if (MethodOf(stepper_) == RepaymentMethod::LevelPayment)
        summary_.firstPayment = summary_.finalPayment = checkpoints_[0].payment;
    else
        summary_.firstPortion = summary_.finalPortion = checkpoints_[0].payment;
}

void ComputedListing::Compute(const std::atomic<bool>& stop)
{
    ScheduleState state = checkpoints_[0];
    ScheduleTotals totals(stepper_);
    const RepaymentMethod method = MethodOf(stepper_);
    const auto publish = [&] {
        eventsDone_.store(events_.size(), std::memory_order_release);
        rowsDone_.store(state.next - 1, std::memory_order_release);
        const std::lock_guard lock(summaryLock_);
        const ScheduleSummary& sums = totals.Summary();
        summary_.rows = sums.rows;
        summary_.lastDate = sums.lastDate;
        summary_.totalPaid = sums.totalPaid;
        summary_.interestPaid = sums.interestPaid;
        summary_.prepaid = sums.prepaid;
        summary_.firstRowPayment = sums.firstRowPayment;
        summary_.lastRowPayment = sums.lastRowPayment;
        summary_.bonus = sums.bonus;
        summary_.rules = sums.rules;
        summary_.skipped = sums.skipped;
        (summary_.finalPayment ? summary_.finalPayment : summary_.finalPortion) = state.payment;
    };
    Outcome outcome = Outcome::Completed;
    try {
        while (state.next <= state.last) {
            if (stop.load(std::memory_order_relaxed)) {
                outcome = Outcome::Stopped;
                break;
            }
            RunRowsWhile(
                stepper_, state, std::min(state.next + kCheckpointInterval, rowCount_ + 1), [] { return true; },
                [&](const auto& row) { totals.Row(row); },
                [&](const EventOutcome& event) {
                    totals.Event(event);
                    events_.push_back({state.next - 1, EventLine(event, method, separators_), EventCsvRecord(event)});
                });
            if (state.next <= state.last)
                checkpoints_[(state.next - 1) / kCheckpointInterval] = state;
            publish();
        }
    } catch (...) {
        error_ = std::current_exception();
        outcome = Outcome::Failed;
        publish();
    }
    finalBalance_ = state.balance;
    outcome_.store(outcome, std::memory_order_release);
}

ScheduleSummary ComputedListing::SummarySoFar() const
{
    const std::lock_guard lock(summaryLock_);
    return summary_;
}

std::size_t ComputedListing::EventsShown(std::int64_t rowsDone) const
{
    // Read after the rows: every event among them is published by then.
    const std::size_t published = eventsDone_.load(std::memory_order_acquire);
    return static_cast<std::size_t>(
        std::partition_point(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(published),
                             [&](const PlacedEvent& event) { return event.afterRows <= rowsDone; }) -
        events_.begin());
}

std::int64_t ComputedListing::LineCount() const
{
    const std::int64_t rows = RowsDone();
    return 1 + rows + static_cast<std::int64_t>(EventsShown(rows));
}

std::int64_t ComputedListing::PlaceOf(std::int64_t line, std::size_t shown, std::size_t& event) const
{
    // The header is line 0, so event i stands on line afterRows + i + 1 and a
    // row on its number plus the events before it.
    std::size_t lo = 0;
    std::size_t hi = shown;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (events_[mid].afterRows + static_cast<std::int64_t>(mid) + 1 < line)
            lo = mid + 1;
        else
            hi = mid;
    }
    event = lo;
    return line - static_cast<std::int64_t>(lo);
}

ScheduleState ComputedListing::StateBefore(std::int64_t row) const
{
    ScheduleState state = checkpoints_[(row - 1) / kCheckpointInterval];
    RunRows(stepper_, state, row, [](const ListingRow&) {});
    return state;
}

void ComputedListing::ForEachRow(std::int64_t first, std::int64_t count,
                                 const std::function<void(const ListingRow&)>& onRow) const
{
    if (count <= 0)
        return;
    ScheduleState state = StateBefore(first);
    // The step past the last row is not taken: it may be the one that failed.
    RunRows(stepper_, state, first + count - 1, onRow);
    CatchUpEvents(stepper_, state);
    std::visit([&](const auto& method) { onRow(method.Row(state)); }, stepper_);
}

void ComputedListing::ForEachRowAndEvent(std::int64_t first, std::int64_t last,
                                         const std::function<void(const ListingRow&)>& onRow,
                                         const std::function<void(const EventOutcome&)>& onEvent) const
{
    ScheduleState state = StateBefore(first);
    // Up to row `last` and the events after it; the row after is not made.
    RunRowsWhile(
        stepper_, state, last + 2, [&] { return state.next <= last; }, onRow, onEvent);
}

template <typename OnRow, typename OnEvent>
void ComputedListing::Walk(std::int64_t first, std::int64_t count, OnRow&& onRow, OnEvent&& onEvent) const
{
    const std::int64_t rowsDone = RowsDone();
    const std::size_t shown = EventsShown(rowsDone);
    std::size_t event = 0;
    while (count > 0) {
        const std::int64_t row = PlaceOf(first, shown, event);
        if (event < shown && events_[event].afterRows + static_cast<std::int64_t>(event) + 1 == first) {
            onEvent(events_[event]);
            ++first;
            --count;
            continue;
        }
        // The rows up to the next event's line go in one run.
        const std::int64_t untilEvent = event < shown ? events_[event].afterRows - row + 1 : count;
        const std::int64_t rows = std::min({count, untilEvent, rowsDone - row + 1});
        if (rows <= 0)
            return;
        ForEachRow(row, rows, onRow);
        first += rows;
        count -= rows;
    }
}

void ComputedListing::ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const
{
    if (count > 0 && first == 0) {
        onLine(MakeHeaderLine());
        ++first;
        --count;
    }
    Walk(
        first, count, [&](const ListingRow& row) { onLine(MakeRowLine(row, separators_).view()); },
        [&](const PlacedEvent& event) { onLine(event.line); });
}

void ComputedListing::ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const
{
    // With events or a bonus part, every record says what it is (a last column, 区分).
    const BonusPlan* bonus = BonusOf(stepper_);
    const bool withKind = events_.capacity() > 0 || bonus != nullptr;
    if (count > 0 && first == 0) {
        onRecord(withKind ? CsvHeaderWithKind() : CsvHeaderLine());
        ++first;
        --count;
    }
    char record[kMaxRecordSize + kRowLineSlack];
    Walk(
        first, count,
        [&](const ListingRow& row) {
            char* end = PutCsvRecord(record, row);
            if (withKind) {
                const bool inBonusMonth = bonus != nullptr && (row.month == bonus->months[0] || row.month == bonus->months[1]);
                const std::string_view kind = inBonusMonth ? CsvBonusRowKind() : CsvRowKind();
                end = std::copy(kind.begin(), kind.end(), end);
            }
            onRecord(std::string_view(record, static_cast<std::size_t>(end - record)));
        },
        [&](const PlacedEvent& event) {
            if (!event.record.empty())
                onRecord(event.record);
        });
}

std::int64_t ComputedListing::ShortestLine() const
{
    return events_.capacity() == 0 ? kShortestRowLine : kShortestEventLine;
}

}  // namespace hensai
