// 概要 worked out a chunk at a time after the listing: what it says while its
// comparisons run and once stopped, and at its end the summary hensai-cli
// --summary writes for the same plan.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/schedule/deduction.h"
#include "calc/schedule/scenario.h"
#include "calc/terms/parse.h"
#include "calc/text/plan_file.h"
#include "calc/text/report.h"
#include "calc/views/summary_work.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

// Checks a SummaryWork driven step by step against the same summary made in one go. Press reads a
// one-plan text, runs its listing to the end and renders the finished report to a string; Work
// then starts a fresh run over that shared listing. One test calls ComputeMore until it returns
// true and compares the final text, the other reads Shown between calls and after Stop. The
// listing has to be complete before Work is called, which Press sees to.
const Separators kSeparators{',', '.'};

// A plan pressed: its listing complete, and its summary as hensai-cli writes it.
struct Pressed {
    Plan plan;
    BudgetInput budget;
    LoanTerms terms;
    std::shared_ptr<ComputedListing> listing;
    std::string expected;

    // Each call starts anew while sharing the one listing, so a test can run, stop and start over
    // without pressing again.
    SummaryWork Work() const
    {
        return SummaryWork(plan.method, terms, plan.scenario, listing, budget);
    }
};

// With a yearly income, 概要 shows the burden ratio.
Pressed Press(const std::string& options, const std::string& income = "")
{
    Pressed pressed;
    pressed.plan = ReadPlans("[A]\n" + options).front();
    pressed.budget.income = income;
    const Plan& plan = pressed.plan;
    // Fills the terms first: the borrower's figures, the stepper and the deduction are all made
    // from them.
    ReadInput(plan.inputs, pressed.terms);
    const BorrowerFigures borrower = ReadBorrower(plan.costs, plan.birth, plan.inputs, pressed.terms);
    const ScheduleStepper stepper = MakeScenario(plan.method, pressed.terms, plan.scenario);
    std::optional<DeductionPlan> deduction;
    if (plan.deduction)
        deduction = ReadDeduction(*plan.deduction, pressed.terms, ParseInteger(plan.inputs.KariireNen));
    pressed.listing = std::make_shared<ComputedListing>(stepper, kSeparators, deduction, borrower);
    // The flag is a temporary nobody else can set, so it stays false for the whole call.
    pressed.listing->Compute(std::atomic<bool>(false));
    pressed.expected = SummaryReport(plan.method, pressed.terms, plan.scenario, stepper, deduction, pressed.budget, borrower,
                                     ListingFormat::TextUtf8, kSeparators)
                           .Shown(kSkippedShown, kSeparators);
    return pressed;
}

const std::string kLoan =
    "principal=30000000\nrate=1.5\npayments=420\nborrow-year=2024\nborrow-month=3\nborrow-day=1\nfirst-year=2024\n"
    "first-month=4\nfirst-day=1\n";

TEST(SummaryWork, EndsAsTheCommandLineWritesIt)
{
    // In the last case 40,000,000 repaid in 2025/6 ends a loan of 30,000,000, while the path rises
    // monthly from 2025/1 for 1,000 steps, so the later ones have no row left.
    const struct {
        const char* name;
        std::string options;
        std::string income;
        bool long_;  // whether any comparison is left after the listing
    } cases[] = {
        {"no events: made at once, the deduction, costs and ages from the listing",
         "method=equal\n" + kLoan + "deduction=new:certified\nfee=2.2%:cash\nbirth=1990/5\n", "", false},
        {"a prepayment, the deduction without it, an income",
         "method=level\n" + kLoan + "prepay=2030/4:5000000:shorten\ndeduction=new:zeh\n", "6000000", true},
        {"a refinance recovered some 12,000 rows on: stretches of the break-even",
         "method=level\nprincipal=2000000000\nrate=3\npayments=100000\nborrow-year=2005\nborrow-month=8\n"
         "borrow-day=30\nfirst-year=2005\nfirst-month=9\nfirst-day=25\nrefinance=2010/1:2.99::200000000:cash\n",
         "", true},
        {"a refinance never recovered", "method=equal\n" + kLoan + "refinance=2030/1:1.4::90000000:cash\nbirth=1990/5\n",
         "", true},
        {"a rise path the loan's end leaves unapplied",
         "method=equal\n" + kLoan + "rate-path=2025/1:0.01:1:1000\nprepay=2025/6:40000000:shorten\n", "", true},
    };
    for (const auto& plan : cases) {
        SCOPED_TRACE(plan.name);
        const Pressed pressed = Press(plan.options, plan.income);
        SummaryWork work = pressed.Work();
        // Asked before the first ComputeMore, so a plan without events must already have left
        // Running.
        EXPECT_EQ(work.GetOutcome() == SummaryWork::Outcome::Running, plan.long_);
        // One chunk a call, so the work is broken off and resumed at as many places as it can be.
        while (!work.ComputeMore(1)) {
        }
        EXPECT_EQ(work.GetOutcome(), SummaryWork::Outcome::Completed);
        EXPECT_EQ(work.Shown(), pressed.expected);
        // There is a plain run to compare with only when the plan has events; otherwise Plain
        // stays null even at the end.
        EXPECT_EQ(work.Plain() != nullptr, !pressed.plan.scenario.events.empty());
        EXPECT_EQ(work.ComputeMore(1), true);
    }
}

using Cells = std::vector<std::pair<std::string, std::string>>;

// What the text says after `own`, the listing's own figures: a heading and
// its value a line.
Cells After(const std::string& own, const std::string& text)
{
    EXPECT_EQ(text.substr(0, own.size()), own);
    Cells cells;
    for (std::size_t at = own.size(); at < text.size();) {
        const std::size_t end = text.find('\n', at);
        cells.push_back(SummaryCells(std::string_view(text).substr(at, end - at)));
        at = end + 1;
    }
    return cells;
}

TEST(SummaryWork, SaysHowFarEachComparisonHasComeAndWhereItWasStopped)
{
    const Pressed pressed =
        Press("method=level\nprincipal=2000000000\nrate=3\npayments=100000\nborrow-year=2005\nborrow-month=8\n"
              "borrow-day=30\nfirst-year=2005\nfirst-month=9\nfirst-day=25\nrefinance=2010/1:2.99::200000000:cash\n");
    // The listing's own figures first, as they are while it is worked out.
    const std::string own = SummaryText(pressed.listing->SummarySoFar(), nullptr, 1, ListingFormat::TextUtf8, kSeparators)
                                .Shown(kSkippedShown, kSeparators);
    const std::string plain = "繰上返済・金利変更なしの場合";
    const std::string without = "借り換えなしの場合";
    SummaryWork work = pressed.Work();
    EXPECT_EQ(After(own, work.Shown()), (Cells{{plain, "計算中"}, {without, "計算中"}}));
    // A chunk is 4,096 rows, so one covers rows 1 to 4096 of the first comparison and the second
    // has not begun.
    work.ComputeMore(1);
    EXPECT_EQ(After(own, work.Shown()), (Cells{{plain, "計算中: 1〜4096 回目 の集計"}, {without, "計算中"}}));
    // Plain is null until its run is finished: 24 chunks of 4,096 make 98,304 rows, and a 25th
    // takes the last 1,696.
    while (work.Plain() == nullptr)
        work.ComputeMore(1);
    // Two chunks in one call: 2 × 4,096 = 8,192 rows, now of the run without the refinance.
    work.ComputeMore(2);
    EXPECT_EQ(After(own, work.Shown()),
              (Cells{{plain, "計算中: 1〜100000 回目 の集計"}, {without, "計算中: 1〜8192 回目 の集計"}}));
    // Once that run is finished its heading gives way to the refinance's own, so the heading's
    // absence marks the end of the second comparison.
    while (work.Shown().find(without) != std::string::npos)
        work.ComputeMore(1);
    // The break-even lies some 12,000 rows on: stretches still to compare.
    EXPECT_EQ(After(own, work.Shown()),
              (Cells{{plain, "計算中: 1〜100000 回目 の集計"}, {"借り換え", "計算中 (損益分岐を探しています)"}}));
    EXPECT_EQ(work.GetOutcome(), SummaryWork::Outcome::Running);

    work.Stop();
    EXPECT_EQ(work.GetOutcome(), SummaryWork::Outcome::Stopped);
    // True means there is no more to do, not that the work was finished: the outcome stays apart
    // as Stopped.
    EXPECT_TRUE(work.ComputeMore(1));
    EXPECT_EQ(After(own, work.Shown()),
              (Cells{{plain, "中止: 1〜100000 回目 の集計"}, {"借り換え", "中止した計算があるため、示せません"}}));
    // Stopped before it starts, or part-way.
    SummaryWork stopped = pressed.Work();
    stopped.Stop();
    EXPECT_EQ(After(own, stopped.Shown()), (Cells{{plain, "中止"}, {without, "中止"}}));
    SummaryWork partWay = pressed.Work();
    partWay.ComputeMore(3);
    partWay.Stop();
    // Three chunks reach row 12,288. A comparison that never began has no range to give, only that
    // it was stopped.
    EXPECT_EQ(After(own, partWay.Shown()), (Cells{{plain, "中止: 1〜12288 回目 の集計"}, {without, "中止"}}));
}

}  // namespace
}  // namespace hensai
