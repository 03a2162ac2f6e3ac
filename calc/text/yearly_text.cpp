/*
 * Makes the yearly table's text in pieces from a single run of the schedule. Next feeds rows and
 * events to the year table, whose callback writes a finished year at once or, with a deduction,
 * parks it in pending_ until the deduction has given the years before it. The schedule's state
 * stays between calls, so a call goes on where the last one stopped.
 */
#include "calc/text/yearly_text.h"

#include <utility>

#include "calc/text/summary_text.h"

namespace hensai {

namespace {

// A piece is about this long; the years a deduction adds without a row are
// made this many at a time, so that a piece stays about that long too.
constexpr std::size_t kPieceSize = 1 << 16;
constexpr std::int64_t kYearsAtOnce = 256;

}  // namespace

// end_ is exclusive: for 120 rows it is 121, and the run stops once row 121 would be next.
YearlyText::YearlyText(const ScheduleStepper& stepper, std::int64_t rows, ListingFormat format,
                       const Separators& separators, const std::optional<DeductionPlan>& deduction,
                       std::optional<YearMonth> birth)
    : stepper_(stepper), state_(Start(stepper)), end_(rows + 1), format_(format), separators_(separators),
      birth_(birth), table_([this](const YearRecord& year) {
          // With a deduction the year waits for the years without a row before it.
          if (deduction_)
              pending_ = year;
          else
              piece_ += YearlyLine(year, format_, separators_, nullptr, AgeIn(year));
      })
{
    if (deduction)
        deduction_.emplace(*deduction, TermsOf(stepper).KubunTsuki,
                           [this, withTax = deduction->incomeTax.has_value()](
                               const YearRecord& year, const std::optional<DeductionYear>& figures) {
                               const YearlyDeduction columns{withTax, figures};
                               piece_ += YearlyLine(year, format_, separators_, &columns, AgeIn(year));
                           });
    piece_ = YearlyHeader(format_, deduction ? &*deduction : nullptr, birth.has_value());
}

std::optional<std::int64_t> YearlyText::AgeIn(const YearRecord& year) const
{
    return birth_ ? std::optional(AgeAt(*birth_, year.year, 12)) : std::nullopt;
}

std::string_view YearlyText::Next()
{
    // The error was kept while the last piece was handed over. Taking it out of error_ here makes
    // sure it is raised once.
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    while (piece_.size() < kPieceSize && !done_) {
        if (pending_ || scheduleEnded_ || rowsStopped_) {
            try {
                if (pending_) {
                    // The year stays pending until YearsBefore returns true, so a long gap is
                    // filled over several turns with the piece's size checked between them.
                    if (deduction_->YearsBefore(*pending_, kYearsAtOnce))
                        deduction_->Year(*std::exchange(pending_, std::nullopt));
                } else {
                    // Once the schedule has ended, the period's years after its last row.
                    done_ = rowsStopped_ || !deduction_ || deduction_->YearsAfter(kYearsAtOnce);
                }
            } catch (...) {
                error_ = std::current_exception();
                pending_.reset();
                done_ = true;
            }
            continue;
        }
        try {
            // pending_ holds one year, so the run must pause as soon as it is set, or the next
            // year done would overwrite it.
            RunRowsWhile(
                stepper_, state_, end_, [this] { return piece_.size() < kPieceSize && !pending_; },
                [this](const ListingRow& row) { table_.Row(row); },
                [this](const EventOutcome& outcome) {
                    table_.Event(outcome);
                    if (deduction_)
                        deduction_->Event(outcome);
                });
        } catch (...) {
            error_ = std::current_exception();
            rowsStopped_ = true;
            continue;
        }
        if (pending_)
            continue;
        // Finish may hand over a last year, which then goes through pending_ on the next turn.
        // Stopping at end_ skips Finish, which leaves the unfinished year out.
        if (state_.next > state_.last) {
            table_.Finish();
            scheduleEnded_ = true;
        } else if (state_.next >= end_) {
            rowsStopped_ = true;
        }
    }
    // The view returned points into given_, so it must outlive this call. piece_ is cleared
    // because a moved-from string has no promised content.
    given_ = std::move(piece_);
    piece_.clear();
    if (given_.empty() && error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    return given_;
}

}  // namespace hensai
