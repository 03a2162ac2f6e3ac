// A listing computed once, in the background, and kept not as text but as
// the schedule's running state every few thousand rows, with the number of
// the first line made after each: any line — a row's, an event's, the unpaid
// interest after either — is made again on demand from the checkpoint before
// it, so a listing of any length takes little memory.
//
// One thread runs Compute; any other may read the lines done so far while it
// runs. Rows are published in whole chunks, each after its checkpoint.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/views/line_source.h"
#include "calc/text/listing.h"
#include "calc/text/listing_text.h"
#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/schedule.h"
#include "calc/schedule/summary.h"

namespace hensai {

class ComputedListing : public LineSource {
public:
    enum class Outcome { Running, Completed, Stopped, Failed };

    static constexpr std::int64_t kCheckpointInterval = 4096;

    // The separators are those the lines will be made with, whenever that
    // is; with 住宅ローン控除, its plan goes with the listing to its views,
    // and so do the borrower's costs and birth.
    ComputedListing(const ScheduleStepper& stepper, const Separators& separators,
                    std::optional<DeductionPlan> deduction = std::nullopt, BorrowerFigures borrower = {});

    // Works out every row, or until `stop` is set or an error arises; the
    // error is kept, not raised.
    void Compute(const std::atomic<bool>& stop);
    // The same a few chunks of kCheckpointInterval rows at a time, for one
    // thread that does other work between them; true once finished.
    bool ComputeMore(std::int64_t chunks);
    // Ends the work where it stands, as a stopped one.
    void StopComputing();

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
    const std::optional<DeductionPlan>& Deduction() const { return deduction_; }
    const BorrowerFigures& Borrower() const { return borrower_; }
    // Once completed: 総支払額 and 実質金利 when costs go with it, and the
    // borrower's ages with the birth (a few milliseconds each).
    std::optional<CostsSummary> Costs() const;
    std::optional<AgeSummary> Ages() const;
    const Separators& LineSeparators() const { return separators_; }
    // The state before row `row` (1 up to one past the rows done), from the
    // nearest checkpoint: the balance, the total and what is in force.
    ScheduleState StateBefore(std::int64_t row) const;

    // The line of row `row` (1 up to one past the rows done: then the
    // lines done), after the events of the row before it.
    std::int64_t LineOfRow(std::int64_t row) const;

    // The rows a save writes: the rows done, and once completed the whole
    // schedule's bound, so that events after the last row are written too.
    std::int64_t RowsToWrite() const { return GetOutcome() == Outcome::Completed ? rowCount_ : RowsDone(); }
    // The bytes of the header and the rows to write, made afresh from the start.
    ListingText Text(ListingFormat format) const { return ListingText(stepper_, RowsToWrite(), separators_, format); }

    // Hands rows first .. first + count - 1 (numbered from 1, all among
    // those done) to onRow, recomputed from the nearest checkpoint before them.
    void ForEachRow(std::int64_t first, std::int64_t count, const std::function<void(const ListingRow&)>& onRow) const;

    // Hands rows first .. last and the events after each of them to onRow
    // and onEvent: what a year of the yearly table is made of.
    void ForEachRowAndEvent(std::int64_t first, std::int64_t last,
                            const std::function<void(const ListingRow&)>& onRow,
                            const std::function<void(const EventOutcome&)>& onEvent) const;

    // The same, each row as the stepper makes it (a row under the 5-year
    // rules with its unpaid interest, a bonus row with the bonus part's
    // figures): onRow is called with the row type of the schedule. The
    // events of the row before `first`, not yet applied, come first.
    template <typename OnRow, typename OnEvent>
    void ForEachRowAsMade(std::int64_t first, std::int64_t last, OnRow&& onRow, OnEvent&& onEvent) const
    {
        ScheduleState state = StateBefore(first);
        RunRowsWhile(
            stepper_, state, last + 2, [&] { return state.next <= last; }, onRow, onEvent);
    }

    void ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const override;
    void ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const override;
    std::int64_t ShortestLine() const override;

private:
    ScheduleStepper stepper_;
    Separators separators_;
    std::optional<DeductionPlan> deduction_;
    BorrowerFigures borrower_;
    std::int64_t rowCount_;
    // The state before rows 1, 1 + kCheckpointInterval, 1 + 2 kCheckpointInterval, …
    std::unique_ptr<ScheduleState[]> checkpoints_;
    std::atomic<std::int64_t> rowsDone_{0};
    std::atomic<Outcome> outcome_{Outcome::Running};
    std::exception_ptr error_;
    double finalBalance_;

    // The line made first after checkpoint i, and the checkpoints made.
    std::unique_ptr<std::int64_t[]> firstLines_;
    std::atomic<std::int64_t> checkpointsDone_{1};
    std::atomic<std::int64_t> linesDone_{1};
    bool withEvents_;
    // Under the 5-year rules, whether a rate change applies: CSV then has a
    // column of unpaid interest. Found once, when first asked.
    bool UnpaidColumn() const;
    mutable std::once_flag unpaidColumnFound_;
    mutable bool unpaidColumn_ = false;

    // Hands lines first .. first + count - 1 (1 or more) to onRow(row, unpaid
    // line), onUnpaid(amount) and onEvent(outcome), made again from the
    // checkpoint before them.
    template <typename OnRow, typename OnUnpaid, typename OnEvent>
    void Walk(std::int64_t first, std::int64_t count, OnRow&& onRow, OnUnpaid&& onUnpaid, OnEvent&& onEvent) const;

    mutable std::mutex summaryLock_;
    ScheduleSummary summary_;

    // Where the work stands between chunks.
    struct Work {
        ScheduleState state;
        ScheduleTotals totals;
        std::int64_t lines;
        std::int64_t checkpoints;
    };
    std::unique_ptr<Work> work_;
    void Finish(Outcome outcome);
};

// 借り換え: a completed listing against the completed listing of its
// scenario without the refinances, from their checkpoints, to be compared a
// stretch at a time.
RefinanceBreakEven FindBreakEven(const ComputedListing& with, const ComputedListing& without);
// The same at once; none when `stop` is set before the break-even is found.
std::optional<RefinanceComparison> CompareRefinance(const ComputedListing& with, const ComputedListing& without,
                                                    const std::atomic<bool>& stop);

}  // namespace hensai
