/*
 * Works a schedule out once in chunks and remakes its lines on demand. ComputeMore runs the rows,
 * saves the state and line number at each chunk's end, and then publishes the counts through
 * atomics. Readers on other threads load those counts, pick the checkpoint before what they want
 * and run the same steps again from there. Walk does this for both the text lines and the CSV
 * records, so its line counting has to match ComputeMore's exactly. The summary is shared under a
 * lock, and the outcome is set last, after the final figures.
 */
#include "calc/views/computed_listing.h"

#include <algorithm>

#include "calc/text/event_lines.h"
#include "calc/text/records.h"

namespace hensai {

namespace {

// Under the 5-year rules a row may be followed by a line of unpaid interest.
template <typename Row>
std::int64_t UnpaidLineAfter(const Row& row)
{
    // Decided at compile time by the row's type: a row type without unpaidShown has no such line
    // and counts 0.
    if constexpr (requires { row.unpaidShown; })
        return row.unpaidShown ? 1 : 0;
    else
        return 0;
}

// The shortest a row's line can be; an event's is shorter still.
constexpr std::int64_t kShortestRowLine = 67;
constexpr std::int64_t kShortestEventLine = 16;

}  // namespace

// One slot for each 4096 rows and one more: 10,000 rows give 10000 / 4096 + 1 = 3 slots, for the
// states before rows 1, 4097 and 8193.
ComputedListing::ComputedListing(const ScheduleStepper& stepper, const Separators& separators,
                                 std::optional<DeductionPlan> deduction, BorrowerFigures borrower)
    : stepper_(stepper),
      separators_(separators),
      deduction_(std::move(deduction)),
      borrower_(std::move(borrower)),
      rowCount_(hensai::RowCount(stepper)),
      // Not initialised: only the checkpoints reached take memory.
      checkpoints_(new ScheduleState[static_cast<std::size_t>(rowCount_ / kCheckpointInterval + 1)]),
      firstLines_(new std::int64_t[static_cast<std::size_t>(rowCount_ / kCheckpointInterval + 1)]),
      withEvents_(HasEvents(stepper))
{
    // The first checkpoint is filled here, matching the counters' starting value of 1, so readers
    // have a state to start from before a chunk is done.
    checkpoints_[0] = Start(stepper);
    firstLines_[0] = 1;  // after the header
    finalBalance_ = checkpoints_[0].balance;
    summary_ = ScheduleTotals(stepper_).Summary();
}

std::optional<CostsSummary> ComputedListing::Costs() const
{
    // The costs are worked out from the whole schedule's summary, so a running, stopped or failed
    // listing gives none.
    if (!borrower_.costs || GetOutcome() != Outcome::Completed)
        return std::nullopt;
    return SummarizeCosts(stepper_, SummarySoFar(), *borrower_.costs, borrower_.borrowing);
}

std::optional<AgeSummary> ComputedListing::Ages() const
{
    if (!borrower_.birth || GetOutcome() != Outcome::Completed)
        return std::nullopt;
    // The callback lets the ages look up a row's state from its checkpoint instead of running the
    // schedule from row 1.
    return SummarizeAge(stepper_, SummarySoFar(), *borrower_.birth, borrower_.borrowing,
                        [this](std::int64_t row) { return StateBefore(row); });
}

void ComputedListing::Compute(const std::atomic<bool>& stop)
{
    // One chunk a turn, so a stop is noticed within about 4096 rows. Relaxed order is enough
    // because the flag carries no other data with it.
    while (!stop.load(std::memory_order_relaxed)) {
        if (ComputeMore(1))
            return;
    }
    StopComputing();
}

bool ComputedListing::ComputeMore(std::int64_t chunks)
{
    if (Finished())
        return true;
    // Lines start at 1 for the header and checkpoints at 1 for the one made in the constructor.
    if (!work_)
        work_ = std::make_unique<Work>(Work{checkpoints_[0], ScheduleTotals(stepper_), 1, 1});
    Work& work = *work_;
    ScheduleState& state = work.state;
    // The order matters: rowsDone_ is stored last, so a reader that loads it first then finds
    // checkpoints and lines at least as new as those rows.
    const auto publish = [&] {
        checkpointsDone_.store(work.checkpoints, std::memory_order_release);
        linesDone_.store(work.lines, std::memory_order_release);
        rowsDone_.store(state.next - 1, std::memory_order_release);
        work.totals.PaymentInForce(state.payment);
        const std::lock_guard lock(summaryLock_);
        summary_ = work.totals.Summary();
    };
    try {
        for (std::int64_t chunk = 0; chunk < chunks && state.next <= state.last; ++chunk) {
            // The limit is exclusive: from row 1 it is 4097, so rows 1 to 4096 are run. Near the
            // end it is cut to one past the last possible row.
            RunRowsWhile(
                stepper_, state, std::min(state.next + kCheckpointInterval, rowCount_ + 1), [] { return true; },
                [&](const auto& row) {
                    work.totals.Row(row);
                    work.lines += 1 + UnpaidLineAfter(row);
                },
                [&](const EventOutcome& event) {
                    work.totals.Event(event);
                    work.lines += 1 + (event.unpaidShown ? 1 : 0);
                });
            // Ended: a line for each event left, counted, not walked.
            if (state.next > state.last) {
                EventsLeft left(stepper_, state);
                work.lines += left.Count();
                work.totals.Ended(std::move(left));
            }
            // After the first chunk the next row is 4097, and 4096 / 4096 gives slot 1. The slot
            // is filled before publish raises the count, so a reader never sees it half written.
            if (state.next <= state.last) {
                const std::int64_t at = (state.next - 1) / kCheckpointInterval;
                checkpoints_[at] = state;
                firstLines_[at] = work.lines;
                work.checkpoints = at + 1;
            }
            publish();
        }
    } catch (...) {
        // The rows made before the error are still published. error_ is set before Finish stores
        // the outcome, as Error() reads it only once that is seen.
        error_ = std::current_exception();
        publish();
        Finish(Outcome::Failed);
        return true;
    }
    if (state.next <= state.last)
        return false;
    Finish(Outcome::Completed);
    return true;
}

void ComputedListing::StopComputing()
{
    // A listing already completed or failed keeps its outcome.
    if (!Finished())
        Finish(Outcome::Stopped);
}

void ComputedListing::Finish(Outcome outcome)
{
    // The balance has to be taken before work_ is dropped; with no chunk run it is the starting
    // one. The outcome is stored last with release, so whoever sees the listing finished also sees
    // the balance and the error.
    finalBalance_ = work_ ? work_->state.balance : checkpoints_[0].balance;
    work_.reset();
    outcome_.store(outcome, std::memory_order_release);
}

ScheduleSummary ComputedListing::SummarySoFar() const
{
    const std::lock_guard lock(summaryLock_);
    return summary_;
}

std::int64_t ComputedListing::LineCount() const { return linesDone_.load(std::memory_order_acquire); }

std::int64_t ComputedListing::LineOfRow(std::int64_t row) const
{
    const std::int64_t rowsDone = RowsDone();
    if (row > rowsDone)
        return LineCount();
    const std::int64_t checkpoints = checkpointsDone_.load(std::memory_order_acquire);
    const std::int64_t at = std::min((row - 1) / kCheckpointInterval, checkpoints - 1);
    ScheduleState state = checkpoints_[at];
    std::int64_t line = firstLines_[at];
    // Stops before making the row itself, but the limit lies one row further so that the events
    // after the row before it are applied and counted.
    RunRowsWhile(
        stepper_, state, row + 1, [&] { return state.next < row; },
        [&](const auto& row) { line += 1 + UnpaidLineAfter(row); },
        [&](const EventOutcome& outcome) { line += 1 + (outcome.unpaidShown ? 1 : 0); });
    return line;
}

ScheduleState ComputedListing::StateBefore(std::int64_t row) const
{
    // For row 5000, 4999 / 4096 picks checkpoint 1, the state before row 4097, and 903 rows are
    // run from there. Events due after the row before are not yet applied, so callers that need
    // them must catch up.
    ScheduleState state = checkpoints_[(row - 1) / kCheckpointInterval];
    RunRows(stepper_, state, row, [](const ListingRow&) {});
    return state;
}

void ComputedListing::ForEachRow(std::int64_t first, std::int64_t count,
                                 const std::function<void(const ListingRow&)>& onRow) const
{
    if (count <= 0)
        return;
    // The run stops one short and the last row is made from the state alone: for first 10 and
    // count 3, rows 10 and 11 come from the run and row 12 from Row.
    ScheduleState state = StateBefore(first);
    // The step past the last row is not taken: it may be the one that failed.
    RunRows(stepper_, state, first + count - 1, onRow);
    // The last row must be made from the state with the events before it applied, which the run
    // above has left undone.
    CatchUpEvents(stepper_, state);
    std::visit([&](const auto& method) { onRow(method.Row(state)); }, stepper_);
}

void ComputedListing::ForEachRowAndEvent(std::int64_t first, std::int64_t last,
                                         const std::function<void(const ListingRow&)>& onRow,
                                         const std::function<void(const EventOutcome&)>& onEvent) const
{
    // Up to row `last` and the events after it; the row after is not made.
    ForEachRowAsMade(first, last, [&](const ListingRow& row) { onRow(row); }, onEvent);
}

template <typename OnRow, typename OnUnpaid, typename OnEvent>
void ComputedListing::Walk(std::int64_t first, std::int64_t count, OnRow&& onRow, OnUnpaid&& onUnpaid,
                           OnEvent&& onEvent) const
{
    // Read the rows first: the checkpoints and lines among them are published by then.
    const std::int64_t rowsDone = RowsDone();
    const std::int64_t checkpoints = checkpointsDone_.load(std::memory_order_acquire);
    const std::int64_t end = std::min(first + count, LineCount());
    if (first >= end)
        return;
    const std::int64_t at =
        std::upper_bound(firstLines_.get(), firstLines_.get() + checkpoints, first) - firstLines_.get() - 1;
    ScheduleState state = checkpoints_[at];
    std::int64_t line = firstLines_[at];
    // A line handed on only when wanted; what the callee raises is its own.
    bool inCallee = false;
    // The line number goes up whether or not the line is handed on. If the callee throws, inCallee
    // stays true, which is how the handler below tells its errors from the schedule's.
    const auto hand = [&](auto&& callee, const auto& what) {
        if (line >= first && line < end) {
            inCallee = true;
            callee(what);
            inCallee = false;
        }
        ++line;
    };
    try {
        // Up to the row after the last done, so that the events after that
        // one apply; no line past those counted is made.
        RunRowsWhile(
            stepper_, state, rowsDone + 2, [&] { return line < end; },
            [&](const auto& row) {
                hand(onRow, row);
                if constexpr (requires { row.unpaidShown; }) {
                    if (row.unpaidShown)
                        hand(onUnpaid, row.unpaid);
                }
            },
            [&](const EventOutcome& outcome) {
                // An event's unpaid interest is a line of its own right after it, as ComputeMore
                // counted it.
                hand(onEvent, outcome);
                if (outcome.unpaidShown)
                    hand(onUnpaid, outcome.unpaid);
            });
        // Ended: the events left, a line each, the first wanted reached by
        // the paths' arithmetic.
        if (state.next > state.last && line < end) {
            EventsLeft left(stepper_, state);
            if (line < first) {
                left.Skip(first - line);
                line = first;
            }
            for (const EventOutcome* outcome; line < end && (outcome = left.Next()) != nullptr;)
                hand(onEvent, *outcome);
        }
    } catch (const hensai::Error&) {
        // The step that ended a failed listing: the lines before it are all
        // it has. An error of the callee's goes on.
        if (inCallee)
            throw;
    }
}

void ComputedListing::ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const
{
    if (count > 0 && first == 0) {
        onLine(MakeHeaderLine());
        ++first;
        --count;
    }
    const RepaymentMethod method = MethodOf(stepper_);
    Walk(
        first, count, [&](const ListingRow& row) { onLine(MakeRowLine(row, separators_).view()); },
        [&](double unpaid) { onLine(UnpaidLine(unpaid, separators_)); },
        [&](const EventOutcome& outcome) { onLine(EventLine(outcome, method, separators_)); });
}

bool ComputedListing::UnpaidColumn() const
{
    // Reader threads may ask at the same time; call_once lets one of them work it out while the
    // others wait for the answer.
    std::call_once(unpaidColumnFound_, [this] { unpaidColumn_ = RateChangeApplies(stepper_); });
    return unpaidColumn_;
}

// The range counts the listing's lines, not records: an unpaid line gives no record, nor does an
// event whose record is empty, so fewer than count may come.
void ComputedListing::ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const
{
    // With events or a bonus part, every record says what it is (a last
    // column, 区分); under the 5-year rules, what interest is unpaid.
    const BonusPlan* bonus = BonusOf(stepper_);
    const bool withKind = withEvents_ || bonus != nullptr;
    const bool unpaidColumn = UnpaidColumn();
    if (count > 0 && first == 0) {
        onRecord(unpaidColumn ? CsvHeaderWithUnpaid() : withKind ? CsvHeaderWithKind() : CsvHeaderLine());
        ++first;
        --count;
    }
    // One buffer is reused for every row, so a record must be used or copied before the sink
    // returns.
    char record[kMaxRecordSize + kRowLineSlack];
    Walk(
        first, count,
        [&](const auto& row) {
            char* end = PutCsvRecord(record, row);
            if (unpaidColumn) {
                *end++ = ',';
                if constexpr (requires { row.unpaid; })
                    end = PutPlainAmount(end, row.unpaid);
                else
                    *end++ = '0';  // a plain row under the rules
            }
            if (withKind) {
                // With bonus months 6 and 12, the rows of June and December are marked as bonus
                // rows and the others as plain ones.
                const bool inBonusMonth = bonus != nullptr && (row.month == bonus->months[0] || row.month == bonus->months[1]);
                const std::string_view kind = inBonusMonth ? CsvBonusRowKind() : CsvRowKind();
                end = std::copy(kind.begin(), kind.end(), end);
            }
            onRecord(std::string_view(record, static_cast<std::size_t>(end - record)));
        },
        [](double) {},  // in the row's or event's own record
        [&](const EventOutcome& outcome) {
            const std::string eventRecord = EventCsvRecord(outcome, unpaidColumn);
            if (!eventRecord.empty())
                onRecord(eventRecord);
        });
}

std::int64_t ComputedListing::ShortestLine() const
{
    // A lower bound for the whole listing, so the shorter figure is used as soon as event lines or
    // lines of unpaid interest can occur.
    return withEvents_ || UnderRules(stepper_) ? kShortestEventLine : kShortestRowLine;
}

RefinanceBreakEven FindBreakEven(const ComputedListing& with, const ComputedListing& without)
{
    const ScheduleSummary withSummary = with.SummarySoFar();
    // Both schedules are the same up to the first refinance's row.
    const std::int64_t next = withSummary.firstRefinanceRow ? *withSummary.firstRefinanceRow + 1 : 1;
    return RefinanceBreakEven(with.Stepper(), withSummary, with.StateBefore(next), without.Stepper(),
                              without.SummarySoFar(), without.StateBefore(std::min(next, without.RowsDone() + 1)));
}

std::optional<RefinanceComparison> CompareRefinance(const ComputedListing& with, const ComputedListing& without,
                                                    const std::atomic<bool>& stop)
{
    RefinanceBreakEven work = FindBreakEven(with, without);
    // The flag is looked at before each stretch. An empty result means the work was stopped, not
    // that the costs are never recovered.
    while (!work.Done()) {
        if (stop.load(std::memory_order_relaxed))
            return std::nullopt;
        work.CompareMore(1);
    }
    return work.Comparison();
}

}  // namespace hensai
