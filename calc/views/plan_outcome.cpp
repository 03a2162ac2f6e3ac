/*
 * Turns a plan's computed listing into the figures, or the progress text, that a comparison shows
 * for it: rows, costs and ages come straight from the listing, the deduction's total from a
 * YearlyLines built only for that.
 */
#include "calc/views/plan_outcome.h"

#include "calc/views/yearly_lines.h"

namespace hensai {

PlanOutcome OutcomeOf(const std::shared_ptr<const ComputedListing>& listing)
{
    PlanOutcome outcome{listing->SummarySoFar(), std::nullopt, listing->Costs(), listing->Ages()};
    // YearlyLines::Deduction gives nothing before the listing has completed, so the inner test
    // leaves the total unset then.
    if (listing->Deduction())
        if (const auto deduction = YearlyLines(listing).Deduction())
            outcome.deduction = deduction->total;
    return outcome;
}

std::string UnfinishedState(const ComputedListing* listing, const std::string& why)
{
    if (listing == nullptr)
        return "エラー: " + why;
    const std::string rows = "1〜" + std::to_string(listing->SummarySoFar().rows) + " 回目";
    switch (listing->GetOutcome()) {
    case ComputedListing::Outcome::Stopped:
        return "中止: " + rows;
    case ComputedListing::Outcome::Failed:
        return "エラー: " + rows + " (" + why + ")";
    case ComputedListing::Outcome::Running:
    case ComputedListing::Outcome::Completed:
        break;
    }
    return "計算中: " + rows;
}

}  // namespace hensai
