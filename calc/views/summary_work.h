// 概要 of a completed listing as hensai-cli --summary writes it, for a view
// that works its comparisons out a few chunks at a time on one thread doing
// other work between them: the schedule without the events, and with a
// refinance that applied the scenario without its refinances and the
// break-even, each of which may run as long as the listing. Until they are
// done, 概要 is the listing's own figures and how far each has come.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "calc/schedule/scenario.h"
#include "calc/schedule/solve.h"
#include "calc/text/summary_text.h"
#include "calc/views/computed_listing.h"

namespace hensai {

class SummaryWork {
public:
    using Outcome = ComputedListing::Outcome;

    // The comparisons of `shown`, a completed listing of `method` over
    // `terms` and `scenario` as pressed, with what can be paid; when there is
    // nothing long to work out, 概要 is made here.
    SummaryWork(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
                std::shared_ptr<const ComputedListing> shown, BudgetInput budget);

    // Works out `chunks` more chunks of rows (or stretches of the
    // break-even); true once finished. An error is kept, not raised.
    bool ComputeMore(std::int64_t chunks);
    // Ends the work where it stands.
    void Stop();
    Outcome GetOutcome() const { return outcome_; }

    // 概要's text as a view shows it (the first kSkippedShown skipped events
    // listed, the rest counted): complete, or the listing's figures with a
    // line for each comparison saying how far it has come or where it was
    // stopped. Raises the error that ended the work.
    std::string Shown() const;
    // The schedule without the events, once worked out.
    const ScheduleSummary* Plain() const;

private:
    // The next comparison to work out: the listings in turn, then the break-even.
    enum class Stage { Plain, WithoutRefinances, BreakEven, Done };

    // Starts the first stage from `stage` on that applies; with none left, 概要 is made.
    void Begin(Stage stage);
    void Compose();
    std::string ProgressLines() const;

    RepaymentMethod method_;
    LoanTerms terms_;
    ScenarioInput scenario_;
    std::shared_ptr<const ComputedListing> shown_;
    BudgetInput budget_;
    ScheduleSummary summary_;  // the shown listing's

    Stage stage_ = Stage::Plain;
    Outcome outcome_ = Outcome::Running;
    std::shared_ptr<ComputedListing> plain_;
    std::shared_ptr<ComputedListing> withoutRefinances_;
    std::optional<ScheduleSummary> plainSummary_;  // once complete
    std::optional<RefinanceBreakEven> breakEven_;
    std::optional<SummaryBytes> text_;
    std::exception_ptr error_;
};

}  // namespace hensai
