// 比較's columns from computed listings, as the window and the page show
// them: each row against the figure hensai-cli --summary gives for the same
// plan, each difference from 案 A, and the state of a plan not completed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calc/schedule/deduction.h"
#include "calc/schedule/scenario.h"
#include "calc/terms/parse.h"
#include "calc/text/comparison_text.h"
#include "calc/text/plan_file.h"
#include "calc/text/report.h"
#include "calc/views/plan_outcome.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

const Separators kSeparators{',', '.'};

std::string LoanAt(const char* rate)
{
    return std::string("method=level\nprincipal=30000000\nrate=") + rate +
           "\npayments=420\nborrow-year=2026\nborrow-month=3\nborrow-day=27\nfirst-year=2026\nfirst-month=4\n"
           "first-day=27\n";
}

// A plan worked out as a press works it out, and its --summary as heading → value.
struct Worked {
    std::shared_ptr<ComputedListing> listing;
    std::map<std::string, std::string> summary;
};

Worked Work(const Plan& plan)
{
    LoanTerms terms;
    ReadInput(plan.inputs, terms);
    const BorrowerFigures borrower = ReadBorrower(plan.costs, plan.birth, plan.inputs, terms);
    const ScheduleStepper stepper = MakeScenario(plan.method, terms, plan.scenario);
    std::optional<DeductionPlan> deduction;
    if (plan.deduction)
        deduction = ReadDeduction(*plan.deduction, terms, ParseInteger(plan.inputs.KariireNen));
    Worked worked{std::make_shared<ComputedListing>(stepper, kSeparators, deduction, borrower), {}};
    worked.listing->Compute(std::atomic<bool>(false));
    const std::string text = testing::WholeText(SummaryReport(plan.method, terms, plan.scenario, stepper, deduction, {},
                                                              borrower, ListingFormat::TextUtf8, kSeparators));
    // "  heading    value": the first of a heading given twice, as the blocks come.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        line.erase(0, line.find_first_not_of(' '));
        if (const std::size_t gap = line.find("  "); gap != std::string::npos)
            worked.summary.emplace(line.substr(0, gap), line.substr(line.find_first_not_of(' ', gap)));
    }
    return worked;
}

// A column as heading → its lines.
std::map<std::string, ComparedFigure> Rows(const std::vector<ComparedFigure>& column)
{
    std::map<std::string, ComparedFigure> rows;
    const std::vector<std::string> headings = ComparisonHeadings();
    EXPECT_EQ(column.size(), headings.size());
    for (std::size_t i = 0; i < headings.size() && i < column.size(); ++i)
        rows[headings[i]] = column[i];
    return rows;
}

TEST(PlanComparison, EveryRowAsTheSummaryGivesItAndAgainstTheFirstPlan)
{
    // 案 A a fee in cash; B the fee added to the loan and a borrower born
    // in 1960; C A's loan refinanced with cash costs; D a prepayment with the deduction.
    const std::string file = "[A]\n" + LoanAt("3") + "fee=2.2%:cash\nbirth=1991/7\n" +  //
                             "[B]\n" + LoanAt("3") + "fee=2.2%:loan\nbirth=1960/1\n" +  //
                             "[C]\n" + LoanAt("3") + "fee=2.2%:cash\nbirth=1991/7\nrefinance=2033/3:1.5:336:720000:cash\n" +
                             "[D]\n" + LoanAt("3") + "prepay=2030/4:1000000:shorten\ndeduction=new:zeh\n";
    std::vector<Worked> plans;
    for (const Plan& plan : ReadPlans(file))
        plans.push_back(Work(plan));
    std::vector<PlanOutcome> outcomes;
    for (const Worked& plan : plans)
        outcomes.push_back(OutcomeOf(plan.listing));
    const auto refinance = CompareRefinance(*plans[2].listing, *plans[0].listing, std::atomic<bool>(false));
    ASSERT_TRUE(refinance.has_value());
    const BreakEvenAgainstFirst found{BreakEvenAgainstFirst::Stage::Found, refinance->breakEven};
    std::vector<std::map<std::string, ComparedFigure>> columns;
    for (std::size_t slot = 0; slot < plans.size(); ++slot)
        columns.push_back(Rows(ComparisonColumn(outcomes[slot], slot > 0 ? &outcomes[0] : nullptr,
                                                slot == 2 ? found : BreakEvenAgainstFirst{}, kSeparators)));

    // Each figure as the summary's own, where the summary has it.
    const std::vector<std::pair<std::string, std::string>> same = {
        {"毎回の返済額 (当初)", "毎回の返済額 (当初)"}, {"毎回の返済額 (変更後)", "毎回の返済額 (変更後)"},
        {"完済", "完済"}, {"返済回数", "返済回数"}, {"総返済額", "総返済額"}, {"利息総額", "利息総額"},
        {"繰上返済額", "繰上返済額"}, {"総支払額 (諸費用込み)", "総支払額"}, {"実質金利", "実質金利"},
        {"完済時年齢", "完済時年齢"}, {"控除見込み額", "控除見込み額"}, {"損益分岐 (案 A に対して)", "損益分岐"}};
    std::map<std::string, int> compared;
    for (std::size_t slot = 0; slot < plans.size(); ++slot) {
        for (const auto& [row, heading] : same) {
            const auto figure = plans[slot].summary.find(heading);
            if (figure != plans[slot].summary.end()) {
                EXPECT_EQ(columns[slot][row].value, figure->second) << slot << " " << row;
                ++compared[row];
            }
        }
        EXPECT_EQ(columns[slot]["状態"].value, "完了");
    }
    for (const auto& [row, heading] : same)
        EXPECT_GT(compared[row], 0) << row << " is in no summary";
    // The costs in cash and added, as the summary's 諸費用 block gives them
    // and, for a refinance, with its own.
    EXPECT_EQ(columns[0]["諸費用 (現金)"].value, "660,000");
    EXPECT_EQ(columns[1]["諸費用 (現金)"].value, "0");
    EXPECT_EQ(columns[1]["諸費用 (現金)"].difference, "(−660,000)");
    EXPECT_EQ(columns[1]["諸費用 (借入に加算)"].value, "660,000");
    EXPECT_EQ(columns[1]["諸費用 (借入に加算)"].difference, "(+660,000)");
    EXPECT_EQ(columns[2]["諸費用 (現金)"].value, "1,380,000");
    EXPECT_EQ(columns[2]["諸費用 (現金)"].difference, "(+720,000)");
    // Without costs or birth a plan has no rate and no age; with them, 案 A's has no difference.
    EXPECT_EQ(columns[3]["実質金利"].value, "—");
    EXPECT_EQ(columns[3]["完済時年齢"].value, "—");
    EXPECT_EQ(columns[0]["控除見込み額"].value, "—");
    EXPECT_EQ(columns[0]["総支払額 (諸費用込み)"].difference, "");
    // Differences from 案 A: amounts, rates, ages, counts; the age over 80 warned of.
    EXPECT_EQ(columns[1]["総返済額"].difference, "(+1,066,901)");
    EXPECT_EQ(columns[1]["総支払額 (諸費用込み)"].difference, "(+406,901)");
    EXPECT_EQ(columns[1]["実質金利"].difference, "(−0.003 %)");
    EXPECT_EQ(columns[1]["完済時年齢"].value, "101 歳");
    EXPECT_EQ(columns[1]["完済時年齢"].difference, "(+32 歳)");
    EXPECT_EQ(columns[1]["完済時年齢"].warning, "80 歳以上");
    EXPECT_EQ(columns[0]["完済時年齢"].warning, "");
    EXPECT_EQ(columns[2]["総支払額 (諸費用込み)"].difference, "(−5,941,377)");
    EXPECT_EQ(columns[3]["返済回数"].difference, "(−21 回)");
    EXPECT_EQ(columns[3]["繰上返済額"].difference, "(+1,000,000)");
    // Only a plan with a refinance has a break-even against 案 A.
    EXPECT_EQ(columns[2]["損益分岐 (案 A に対して)"].value, "2036/4 (121 回目)");
    EXPECT_EQ(columns[1]["損益分岐 (案 A に対して)"].value, "—");
}

TEST(PlanComparison, ABreakEvenBeingFoundOrNeverReached)
{
    const std::vector<Plan> plans =
        ReadPlans("[A]\n" + LoanAt("3") + "[B]\n" + LoanAt("3") + "refinance=2033/3:1.5:336:99999999:cash\n");
    const Worked first = Work(plans[0]);
    const Worked refinanced = Work(plans[1]);
    const PlanOutcome outcome = OutcomeOf(refinanced.listing);
    const PlanOutcome against = OutcomeOf(first.listing);
    const auto breakEven = [&](const BreakEvenAgainstFirst& state) {
        return Rows(ComparisonColumn(outcome, &against, state, kSeparators))["損益分岐 (案 A に対して)"].value;
    };
    EXPECT_EQ(breakEven({BreakEvenAgainstFirst::Stage::Finding, std::nullopt}), "計算中");
    const auto never = CompareRefinance(*refinanced.listing, *first.listing, std::atomic<bool>(false));
    ASSERT_TRUE(never.has_value());
    EXPECT_EQ(breakEven({BreakEvenAgainstFirst::Stage::Found, never->breakEven}), "回収できません");
    EXPECT_EQ(refinanced.summary.at("損益分岐"), "諸費用を回収できません");
}

TEST(PlanComparison, APlanNotCompletedShowsOnlyHowFarItWent)
{
    const auto listingOf = [](const std::string& text) {
        LoanTerms terms;
        const Plan plan = ReadPlans(text).front();
        ReadInput(plan.inputs, terms);
        return std::make_shared<ComputedListing>(MakeScenario(plan.method, terms, plan.scenario), kSeparators);
    };
    const std::string longest = "[A]\nmethod=equal\nprincipal=2000000000\nrate=1\npayments=2000000000\n";
    const auto running = listingOf(longest);
    running->ComputeMore(1);
    const auto stopped = listingOf(longest);
    stopped->ComputeMore(2);
    stopped->StopComputing();
    // The interest overflows at the third row.
    const auto failed = listingOf("[A]\nmethod=equal\nprincipal=2147483647\nrate=5e301\npayments=100\n");
    failed->Compute(std::atomic<bool>(false));
    ASSERT_EQ(failed->GetOutcome(), ComputedListing::Outcome::Failed);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {UnfinishedState(running.get(), ""), "計算中: 1〜4096 回目"},
        {UnfinishedState(stopped.get(), ""), "中止: 1〜8192 回目"},
        {UnfinishedState(failed.get(), "浮動小数点数のオーバーフロー"), "エラー: 1〜2 回目 (浮動小数点数のオーバーフロー)"},
        {UnfinishedState(nullptr, "'abc' は整数ではありません"), "エラー: 'abc' は整数ではありません"},
    };
    for (const auto& [state, expected] : cases) {
        EXPECT_EQ(state, expected);
        const std::vector<ComparedFigure> column = UnfinishedColumn(state);
        ASSERT_EQ(column.size(), ComparisonHeadings().size());
        EXPECT_EQ(column.back().value, expected);
        for (std::size_t row = 0; row + 1 < column.size(); ++row)
            EXPECT_EQ(column[row].value, "") << row;
    }
}

}  // namespace
}  // namespace hensai
