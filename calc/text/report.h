// The reports of hensai-cli's --summary and --solve, which the browser's
// page shows too: one composition for both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/schedule.h"
#include "calc/schedule/solve.h"
#include "calc/schedule/summary.h"
#include "calc/terms/separators.h"
#include "calc/text/listing_text.h"
#include "calc/text/summary_text.h"

namespace hensai {

// What the summary sets beside a schedule's own figures, each worked out
// over whole schedules; a part not there is not written.
struct SummaryParts {
    std::optional<ScheduleSummary> plain;          // with events: the schedule without them
    std::optional<RefinanceComparison> refinance;  // with a refinance that applied
    // With an income: the burden ratio in tenths of a per cent (level payments only).
    std::optional<std::optional<std::int64_t>> burdenTenths;
    std::optional<DeductionSummary> deduction;
    std::optional<std::int64_t> plainDeduction;  // with events too: the total without them
    std::optional<CostsSummary> costs;
    std::optional<AgeSummary> ages;
};

// The summary of a schedule from its own figures and those parts.
SummaryBytes SummaryReport(const ScheduleSummary& summary, const SummaryParts& parts, std::int32_t monthsPerRow,
                           ListingFormat format, const Separators& separators);

// The burden part of a schedule's summary and what can be paid; raises
// their refusals.
std::optional<std::int64_t> BurdenTenthsOf(const ScheduleSummary& summary, const LoanTerms& terms,
                                           const BudgetInput& budget);

// The summary of `stepper` (made from the method, terms and scenario): with
// events the schedule without them and what they did; when a refinance
// applied the 借り換え block; with an income in `budget` the burden ratio;
// with a deduction its block; then the 諸費用 and 年齢 blocks.
// `shown` is the stepper's own summary when it is at hand (a listing worked
// out already); otherwise it is worked out here. The bytes are made as they
// are written.
SummaryBytes SummaryReport(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
                          const ScheduleStepper& stepper, const std::optional<DeductionPlan>& deduction,
                          const BudgetInput& budget, const BorrowerFigures& borrower, ListingFormat format,
                          const Separators& separators, const ScheduleSummary* shown = nullptr);

// The answer of 借入可能額 (`principal`, on steps of `step`, a box's text)
// or 返済期間, with the budget; raises the step's refusals and the
// schedule's errors.
std::string SolveReport(bool principal, const std::string& step, const LoanTerms& terms, const Budget& budget,
                        ListingFormat format, const Separators& separators);

}  // namespace hensai
