/*
 * Composes the summary report and the answer to a solve request for whichever output format is
 * asked for. The longer SummaryReport runs the schedules that the requested parts need, gathers
 * the results in SummaryParts and hands them to the shorter one, which only lays them out in a
 * fixed order. SolveReport stands apart: it solves for a principal or a number of payments, then
 * prepares both a JSON object and a list of lines and returns the one that fits the format.
 */
#include "calc/text/report.h"

#include <algorithm>
#include <vector>

#include "calc/schedule/events.h"
#include "calc/schedule/summary.h"
#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"

namespace hensai {

SummaryBytes SummaryReport(const ScheduleSummary& summary, const SummaryParts& parts, std::int32_t monthsPerRow,
                           ListingFormat format, const Separators& separators)
{
    // SummaryText takes the schedule without events as a pointer, null when there is none, and
    // then leaves out the comparison and the skipped events.
    SummaryBytes text = SummaryText(summary, parts.plain ? &*parts.plain : nullptr, monthsPerRow, format, separators);
    if (parts.refinance)
        text.Append(RefinanceText(*parts.refinance, format, separators));
    // Tests the outer optional: it says whether a burden ratio was asked for. The inner one may
    // still be empty, which BurdenText writes as null in JSON and as nothing in the other formats.
    if (parts.burdenTenths)
        text.Append(BurdenText(*parts.burdenTenths, format));
    if (parts.deduction)
        text.Append(DeductionText(*parts.deduction, parts.plainDeduction, format, separators));
    if (parts.costs)
        text.Append(CostsText(*parts.costs, format, separators));
    if (parts.ages)
        text.Append(AgeText(*parts.ages, format, separators));
    return text;
}

std::optional<std::int64_t> BurdenTenthsOf(const ScheduleSummary& summary, const LoanTerms& terms,
                                           const BudgetInput& budget)
{
    // The budget's boxes are read here, so an input they refuse raises before any ratio is worked
    // out.
    return PlanBurdenTenths(summary, terms.KubunKaisuu, ReadBudgetFigures(budget));
}

SummaryBytes SummaryReport(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
                          const ScheduleStepper& stepper, const std::optional<DeductionPlan>& deduction,
                          const BudgetInput& budget, const BorrowerFigures& borrower, ListingFormat format,
                          const Separators& separators, const ScheduleSummary* shown)
{
    const bool withEvents = !scenario.events.empty();
    // A display of progress learns first what the runs below make in all: a
    // run of the schedule, or of the one without events or refinances (their
    // rows bounded by the terms'), for each figure worked out.
    const std::int64_t rows = RowCount(stepper);
    // A negative count would otherwise be subtracted from the rows expected below.
    const std::int64_t plainRows = std::max<std::int64_t>(terms.Kaisuu, 0);
    // Removing the refinances and comparing the sizes shows whether the scenario has any at all.
    // Whether one applied is known only after the run, so the expected count may include refinance
    // work that is then not done.
    const bool refinances = WithoutRefinances(scenario).events.size() != scenario.events.size();
    // Keep this sum in step with the runs below. With 300 rows, terms of 420, events without a
    // refinance, a deduction and no ready summary, it is 300 + 420 + (300 + 420) = 1440.
    RowProgress::Expect((shown != nullptr ? 0 : rows) + (withEvents ? plainRows : 0) +
                        (refinances ? rows + 2 * plainRows : 0) +
                        (deduction ? rows + (withEvents ? plainRows : 0) : 0) + (borrower.costs ? rows : 0) +
                        (borrower.birth ? rows : 0));
    // A summary at hand is copied and its run saved; the count above leaves out those rows on the
    // same condition.
    const ScheduleSummary summary = shown != nullptr ? *shown : Summarize(stepper);
    // Each part in turn: the first to fail raises its error.
    SummaryParts parts;
    if (withEvents)
        parts.plain = Summarize(MakeStepper(method, terms));
    // With a refinance that applied, the same scenario without its refinances beside it.
    if (summary.firstRefinanceRow) {
        const ScheduleStepper without = MakeScenario(method, terms, WithoutRefinances(scenario));
        parts.refinance = CompareRefinance(stepper, summary, without, Summarize(without));
    }
    // An empty income leaves the outer optional unset, so the burden part is not written in any
    // format.
    if (!budget.income.empty())
        parts.burdenTenths = BurdenTenthsOf(summary, terms, budget);
    if (deduction) {
        // A second run without the events, of which just the total is kept, to be set beside the
        // deduction with them.
        if (withEvents)
            parts.plainDeduction = SummarizeDeduction(MakeStepper(method, terms), *deduction).total;
        parts.deduction = SummarizeDeduction(stepper, *deduction);
    }
    if (borrower.costs)
        parts.costs = SummarizeCosts(stepper, summary, *borrower.costs, borrower.borrowing);
    if (borrower.birth)
        parts.ages = SummarizeAge(stepper, summary, *borrower.birth, borrower.borrowing);
    // Months covered by one row: 12 payments a year give 1, and 2 give 6. The division needs a
    // payment count other than zero.
    return SummaryReport(summary, parts, 12 / terms.KubunKaisuu, format, separators);
}

std::string SolveReport(bool principal, const std::string& stepText, const LoanTerms& terms, const Budget& budget,
                        ListingFormat format, const Separators& separators)
{
    const auto yen = [&](double value) { return Cp932ToUtf8(FormatAmount(value, separators)); };
    // Both the lines and the JSON object are filled in by whichever branch runs, and the format
    // chooses between them at the end.
    std::vector<std::pair<std::string, std::string>> lines;
    std::string json;
    if (principal) {
        // The step is read before solving, so a refused one raises without any schedule being
        // tried.
        const std::int32_t step = ReadStep(stepText);
        const PrincipalAnswer answer = SolvePrincipal(terms, budget, step);
        json = "{\"solve\":\"principal\",\"budget\":" + std::to_string(budget.monthly) + ",\"principal\":" +
               (answer.principal ? std::to_string(*answer.principal) : "null") + ",\"payment\":" +
               (answer.principal ? PlainAmount(answer.payment) : "null") + ",\"burden_tenths\":" +
               (answer.burdenTenths ? std::to_string(*answer.burdenTenths) : "null") + "}\n";
        if (answer.principal) {
            lines = {{"借入可能額", yen(static_cast<double>(*answer.principal))},
                     {"毎月の返済額", yen(answer.payment)},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))}};
            if (answer.burdenTenths)
                lines.emplace_back("返済負担率", PercentOfTenths(*answer.burdenTenths));
        } else {
            // No principal fits the budget: the reason quotes answer.payment as the payment on the
            // smallest loan, one step, while the JSON object gives null for it.
            lines = {{"借入可能額", "なし"},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))},
                     {"理由", "最小の " + yen(step) + " 円でも毎月の返済額 " + yen(answer.payment) + " 円が予算を超えます"}};
        }
    } else {
        const PaymentsAnswer answer = SolvePayments(terms, budget);
        json = "{\"solve\":\"payments\",\"budget\":" + std::to_string(budget.monthly) + ",\"payments\":" +
               (answer.payments ? std::to_string(*answer.payments) : "null") + ",\"last_year\":" +
               (answer.payments ? std::to_string(answer.last.year) : "null") + ",\"last_month\":" +
               (answer.payments ? std::to_string(answer.last.month) : "null") + ",\"payment\":" +
               (answer.payments ? PlainAmount(answer.payment) : "null") + "}\n";
        if (answer.payments) {
            lines = {{"返済回数", std::to_string(*answer.payments) + " 回"},
                     {"完済", DateText(answer.last)},
                     {"毎月の返済額", yen(answer.payment)},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))}};
        } else {
            // No term fits: the payment quoted belongs to the longest term, terms.Kaisuu, and
            // shows by how much the budget falls short.
            lines = {{"返済回数", "なし"},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))},
                     {"理由", "最長の " + std::to_string(terms.Kaisuu) + " 回でも毎月の返済額 " + yen(answer.payment) +
                                  " 円が予算を超えます"}};
        }
    }
    if (format == ListingFormat::JsonLines)
        return json;
    const bool csv = format == ListingFormat::Csv;
    std::string text = csv ? "項目,値\n" : "";
    for (const auto& [name, value] : lines) {
        if (csv) {
            text += name + "," + value + "\n";
        } else {
            // Widths are taken in code page 932 bytes, where these Japanese characters take two:
            // 毎月の返済額 is 12 wide and gets 12 spaces to reach column 24.
            const std::size_t width = Utf8ToCp932(name).size();
            const std::size_t shown = Utf8ToCp932(value).size();
            // The value is right-aligned in 16 columns. The comparisons come before the
            // subtractions because the sizes are unsigned, and a heading of 24 or more still gets
            // one space before the value's own padding.
            text += name + std::string(width < 24 ? 24 - width : 1, ' ') + std::string(shown < 16 ? 16 - shown : 0, ' ') +
                    value + "\n";
        }
    }
    return Encoded(text, format);
}

}  // namespace hensai
