#include "calc/text/yearly_text.h"

#include <utility>

#include "calc/text/summary_text.h"

namespace hensai {

YearlyText::YearlyText(const ScheduleStepper& stepper, std::int64_t rows, ListingFormat format,
                       const Separators& separators, const std::optional<DeductionPlan>& deduction,
                       std::optional<YearMonth> birth)
    : stepper_(stepper), state_(Start(stepper)), end_(rows + 1), format_(format), separators_(separators),
      birth_(birth), table_([this](const YearRecord& year) {
          if (deduction_)
              deduction_->Year(year);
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
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    while (piece_.empty() && !done_) {
        try {
            RunRowsWhile(
                stepper_, state_, end_, [this] { return piece_.size() < (1 << 16); },
                [this](const ListingRow& row) { table_.Row(row); },
                [this](const EventOutcome& outcome) {
                    table_.Event(outcome);
                    if (deduction_)
                        deduction_->Event(outcome);
                });
        } catch (...) {
            error_ = std::current_exception();
            done_ = true;
            break;
        }
        if (state_.next > state_.last) {
            table_.Finish();
            if (deduction_)
                deduction_->Finish();
            done_ = true;
        } else if (state_.next >= end_) {
            done_ = true;
        }
    }
    given_ = std::move(piece_);
    piece_.clear();
    if (given_.empty() && error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    return given_;
}

}  // namespace hensai
