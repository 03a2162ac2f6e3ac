/*
 * Runs the schedule once in chunks of up to 4096 rows, keeping the running state between chunks so
 * that ForEachRow can restart from there. The constructor stores the state before row 1, which
 * Compute copies and advances.
 */
#include "calc/computed_listing.h"

#include <algorithm>

namespace hensai {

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
}

void ComputedListing::Compute(const std::atomic<bool>& stop)
{
    ScheduleState state = checkpoints_[0];
    Outcome outcome = Outcome::Completed;
    try {
        while (state.next <= state.last) {
            if (stop.load(std::memory_order_relaxed)) {
                outcome = Outcome::Stopped;
                break;
            }
            RunRows(stepper_, state, std::min(state.next + kCheckpointInterval, rowCount_ + 1),
                    [](const ListingRow&) {});
            // After a full first chunk next is 4097, so the state goes to slot 1. Once the last
            // row is done, no row is left to restart for.
            if (state.next <= state.last)
                checkpoints_[(state.next - 1) / kCheckpointInterval] = state;
            rowsDone_.store(state.next - 1, std::memory_order_release);
        }
    } catch (...) {
        error_ = std::current_exception();
        outcome = Outcome::Failed;
        rowsDone_.store(state.next - 1, std::memory_order_release);
    }
    // Written before the release store below, so a reader that sees the run finished also sees
    // this balance and any error.
    finalBalance_ = state.balance;
    outcome_.store(outcome, std::memory_order_release);
}

}  // namespace hensai
