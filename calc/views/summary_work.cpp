/*
 * Builds the summary in stages that a caller advances a few chunks at a time. The constructor runs
 * Begin, which passes over the stages that do not apply and either leaves one listing or
 * break-even search ready or goes on to Compose. ComputeMore advances what is ready and calls
 * Begin for the next stage. The break-even reads the listing without refinances, so it has to
 * follow that one. An error from a stage is kept in error_, and Shown rethrows it.
 */
#include "calc/views/summary_work.h"

#include "calc/text/report.h"
#include "calc/views/yearly_lines.h"

namespace hensai {

// summary_ reads the member shown_, since the parameter has been moved from by then; this relies
// on shown_ being declared before summary_ in the class.
SummaryWork::SummaryWork(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
                         std::shared_ptr<const ComputedListing> shown, BudgetInput budget)
    : method_(method),
      terms_(terms),
      scenario_(scenario),
      shown_(std::move(shown)),
      budget_(std::move(budget)),
      summary_(shown_->SummarySoFar())
{
    Begin(Stage::Plain);
}

// The tests stand in stage order and fall through, so one call can pass several stages. With no
// events and no refinance that applied, the constructor's call goes from Plain to Done and
// composes at once. Returning early means that work is waiting for ComputeMore.
void SummaryWork::Begin(Stage stage)
{
    stage_ = stage;
    // Kept, as a listing keeps its error: the view's boundary shows it.
    try {
        if (stage_ == Stage::Plain) {
            if (!scenario_.events.empty()) {
                plain_ = std::make_shared<ComputedListing>(MakeStepper(method_, terms_), shown_->LineSeparators(),
                                                           shown_->Deduction());
                return;
            }
            stage_ = Stage::WithoutRefinances;
        }
        if (stage_ == Stage::WithoutRefinances) {
            if (summary_.firstRefinanceRow) {
                withoutRefinances_ = std::make_shared<ComputedListing>(
                    MakeScenario(method_, terms_, WithoutRefinances(scenario_)), shown_->LineSeparators());
                return;
            }
            stage_ = Stage::Done;
        }
        if (stage_ == Stage::BreakEven) {
            breakEven_.emplace(FindBreakEven(*shown_, *withoutRefinances_));
            // A search that is finished as soon as it is set up needs no call of CompareMore and
            // composes here.
            if (!breakEven_->Done())
                return;
            stage_ = Stage::Done;
        }
        Compose();
    } catch (...) {
        error_ = std::current_exception();
        outcome_ = Outcome::Failed;
    }
}

bool SummaryWork::ComputeMore(std::int64_t chunks)
{
    if (outcome_ != Outcome::Running)
        return true;
    try {
        if (stage_ == Stage::BreakEven) {
            if (breakEven_->CompareMore(chunks))
                Begin(Stage::Done);
            // Begin may have completed or failed in Compose, so the outcome is read again.
            return outcome_ != Outcome::Running;
        }
        ComputedListing& listing = stage_ == Stage::Plain ? *plain_ : *withoutRefinances_;
        if (!listing.ComputeMore(chunks))
            return false;
        // A listing keeps its own error instead of raising it, so it is carried over here for
        // Shown to raise.
        if (listing.GetOutcome() == Outcome::Failed) {
            error_ = listing.Error();
            outcome_ = Outcome::Failed;
            return true;
        }
        if (stage_ == Stage::Plain) {
            // Copied out because Compose drops plain_, while Plain() goes on handing out this
            // copy.
            plainSummary_ = plain_->SummarySoFar();
            Begin(Stage::WithoutRefinances);
        } else {
            Begin(Stage::BreakEven);
        }
    } catch (...) {
        error_ = std::current_exception();
        outcome_ = Outcome::Failed;
    }
    return outcome_ != Outcome::Running;
}

void SummaryWork::Stop()
{
    if (outcome_ == Outcome::Running)
        outcome_ = Outcome::Stopped;
}

void SummaryWork::Compose()
{
    // In hensai-cli's order: the first part to fail raises its error.
    SummaryParts parts;
    parts.plain = plainSummary_;
    if (breakEven_)
        parts.refinance = breakEven_->Comparison();
    if (!budget_.income.empty())
        parts.burdenTenths = BurdenTenthsOf(summary_, terms_, budget_);
    if (shown_->Deduction()) {
        // plain_ was made with the same deduction and had completed before the next stage began,
        // so its total is there to read.
        if (plain_)
            parts.plainDeduction = YearlyLines(plain_).Deduction()->total;
        parts.deduction = YearlyLines(shown_).Deduction();
    }
    parts.costs = shown_->Costs();
    parts.ages = shown_->Ages();
    text_ = SummaryReport(summary_, parts, 12 / terms_.KubunKaisuu, ListingFormat::TextUtf8, shown_->LineSeparators());
    // Set only once the text is made: an error raised above reaches Begin's handler and ends as
    // Failed.
    outcome_ = Outcome::Completed;
    // Their checkpoints are a listing's memory again.
    plain_.reset();
    withoutRefinances_.reset();
    breakEven_.reset();
}

std::string SummaryWork::ProgressLines() const
{
    const std::string state = outcome_ == Outcome::Stopped ? "中止" : "計算中";
    // As far as a comparison's rows have come, in the window's words.
    const auto coverage = [&](const ComputedListing* listing) {
        // A listing that has not been started is null and shows the bare state, as one without
        // rows does.
        const std::int64_t rows = listing != nullptr ? listing->RowsDone() : 0;
        return rows == 0 ? state : state + ": 1〜" + std::to_string(rows) + " 回目 の集計";
    };
    std::string lines;
    if (!scenario_.events.empty())
        lines += SummaryLine("繰上返済・金利変更なしの場合", coverage(plain_.get()));
    if (summary_.firstRefinanceRow) {
        if (stage_ == Stage::BreakEven)
            lines += SummaryLine("借り換え", outcome_ == Outcome::Stopped ? "中止した計算があるため、示せません"
                                                                          : "計算中 (損益分岐を探しています)");
        else
            lines += SummaryLine("借り換えなしの場合", coverage(withoutRefinances_.get()));
    }
    return lines;
}

std::string SummaryWork::Shown() const
{
    if (error_)
        std::rethrow_exception(error_);
    const Separators& separators = shown_->LineSeparators();
    if (text_)
        return text_->Shown(kSkippedShown, separators);
    return SummaryText(summary_, nullptr, 12 / terms_.KubunKaisuu, ListingFormat::TextUtf8, separators)
               .Shown(kSkippedShown, separators) +
           ProgressLines();
}

const ScheduleSummary* SummaryWork::Plain() const { return plainSummary_ ? &*plainSummary_ : nullptr; }

}  // namespace hensai
