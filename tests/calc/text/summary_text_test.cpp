// The summary read back as headings and values, the answer a borrower reads
// first, and plans side by side: each from the schedules' own figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calc/schedule/deduction.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "calc/terms/parse.h"
#include "calc/text/comparison_text.h"
#include "calc/text/plan_file.h"
#include "calc/text/report.h"
#include "calc/text/summary_text.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

// Passed explicitly to every call that formats, so the expected figures here don't depend on the
// separators CurrentSeparators() would give.
const Separators kSeparators{',', '.'};

// What the tests need from one plan after it has been worked out. `plain` is the schedule of the
// same terms with no scenario at all, and is set only when the plan has events; Headline gets a
// null pointer otherwise.
struct Worked {
    LoanTerms terms;
    ScenarioInput scenario;
    ScheduleSummary summary;
    std::optional<ScheduleSummary> plain;
    std::string text;
};

// A plan file's plan worked out: its summary, and its --summary text.
Worked Work(const std::string& planText)
{
    // Takes a copy, as the vector ReadPlans returns is gone at the end of this statement. The text
    // must hold at least one plan, and only the first is used.
    const Plan plan = ReadPlans(planText).front();
    Worked worked;
    ReadInput(plan.inputs, worked.terms);
    worked.scenario = plan.scenario;
    const ScheduleStepper stepper = MakeScenario(plan.method, worked.terms, plan.scenario);
    worked.summary = Summarize(stepper);
    // A plan without events has nothing to be compared with, so `plain` stays empty. A bonus alone
    // doesn't count as an event here.
    if (!plan.scenario.events.empty())
        worked.plain = Summarize(MakeStepper(plan.method, worked.terms));
    std::optional<DeductionPlan> deduction;
    if (plan.deduction)
        deduction = ReadDeduction(*plan.deduction, worked.terms, ParseInteger(plan.inputs.KariireNen));
    // The report comes in pieces; WholeText joins them, so the tests can walk the text line by
    // line.
    worked.text = testing::WholeText(SummaryReport(plan.method, worked.terms, plan.scenario, stepper, deduction, {}, {},
                                      ListingFormat::TextUtf8, kSeparators));
    return worked;
}

// Every line ends in '\n', so the block can be put between other plan lines by plain
// concatenation. 420 monthly payments from 2026/4 run to 2061/3.
const char* const kLoan2026 =
    "principal=30000000\nrate=0.5\npayments=420\nborrow-year=2026\nborrow-month=3\nborrow-day=27\n"
    "first-year=2026\nfirst-month=4\nfirst-day=27\n";

// Reduces each run of spaces to one and drops those at both ends: "  a   b " becomes "a b". A
// space is kept only if something other than a space was kept just before it. Working byte by byte
// is fine for UTF-8, as no byte of a Japanese character equals a space.
std::string Collapsed(const std::string& text)
{
    std::string collapsed;
    for (const char c : text)
        if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' '))
            collapsed += c;
    while (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return collapsed;
}

// Checks a property instead of fixed strings: heading and value put together again must equal the
// line, apart from the width of its gaps. A split that loses, repeats or moves a character fails,
// whatever the figures are.
TEST(SummaryCells, EveryLineOfEveryBlockSplitsIntoItsHeadingAndValue)
{
    // Each plan brings different blocks into the summary: the bare loan, events, a bonus, a
    // refinance together with a deduction, and the five-year rule. A new kind of block needs a
    // plan here to be covered.
    const std::string plans[] = {
        "method=level\n",
        "method=level\nprepay=2006/8:1000000:keep\nrate-change=2010/4:3.5\n",
        "method=equal\nbonus=3000000:6\n",
        std::string("method=level\n") + kLoan2026 + "refinance=2033/3:1.5:336:720000:loan\ndeduction=new:zeh\n"
                                                    "price=45000000\nprepay=2030/4:1000000:shorten\n",
        "method=level\nrate-change=2006/8:5\nfive-year-rule=yes\nprincipal=30000000\nrate=0.5\npayments=420\n",
    };
    for (const std::string& plan : plans) {
        const std::string text = Work(plan).text;
        // Every line, the last one too, must end in '\n', since the next line starts one past the
        // break that was found.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            const auto [heading, value] = SummaryCells(line);
            SCOPED_TRACE(line);
            // For a line that is only a heading the value is empty, and Collapsed drops the space
            // added after the heading, so such lines need no special case.
            EXPECT_EQ(Collapsed(heading + " " + value), Collapsed(line));
            EXPECT_FALSE(heading.empty());
            EXPECT_NE(heading.back(), ' ');
            if (!value.empty()) {
                EXPECT_NE(value.front(), ' ');
                EXPECT_NE(value.back(), ' ');
            }
        }
    }
}

TEST(SummaryCells, HeadingsAndValuesWithSpacesOfTheirOwn)
{
    // Headings and values have single spaces inside them, so the split has to come at the wide gap
    // and not at the first space. The indent of a line stays with its heading, and a closing '\n'
    // belongs to neither part.
    const std::pair<const char*, std::pair<const char*, const char*>> lines[] = {
        {"毎回の返済額 (当初)               93,702", {"毎回の返済額 (当初)", "93,702"}},
        {"短縮期間                1 年 1 か月 (13 回)", {"短縮期間", "1 年 1 か月 (13 回)"}},
        {"  繰上返済・金利変更なしの控除見込み額          905,100", {"  繰上返済・金利変更なしの控除見込み額", "905,100"}},
        {"  損益分岐              諸費用を回収できません", {"  損益分岐", "諸費用を回収できません"}},
        {"借り換え:", {"借り換え:", ""}},
        {"返済回数                         120 回\n", {"返済回数", "120 回"}},
    };
    // The expected pair is made of strings, so that the text is compared and not the pointers of
    // the table.
    for (const auto& [line, cells] : lines) {
        EXPECT_EQ(SummaryCells(line), std::make_pair(std::string(cells.first), std::string(cells.second))) << line;
    }
}

// A prepayment in the 4th month ends a loan of `payments` rows on which a
// path rises every month: the path's later changes are all skipped.
ScheduleSummary EndedEarly(const char* payments)
{
    // The defaults put the first payment in 2005/9, so 2005/12 is row 4. The path has a change in
    // each payment month from row 2 to the last, N - 1 for N payments. Those of rows 2 to 4 are
    // applied, which leaves N - 4 skipped: 4,996 of 5,000, or 100 of 104.
    LoanInputs inputs;
    inputs.Kaisuu = payments;
    LoanTerms terms;
    ReadInput(inputs, terms);
    EventInput path{ScheduleEvent::Kind::RatePath, 2005, 10, "0.001"};
    path.every = "1";
    path.count = payments;
    // 100,000,000 is more than the 10,000,000 borrowed, so the prepayment settles the loan
    // whatever the payments before it were.
    return Summarize(MakeScenario(RepaymentMethod::EqualPrincipal, terms,
                                  {{path, {ScheduleEvent::Kind::Prepayment, 2005, 12, "100000000", PrepaymentMode::Shorten}}}));
}

// The schedule without them, for the figures beside.
ScheduleSummary PlainOf(const char* payments)
{
    LoanInputs inputs;
    inputs.Kaisuu = payments;
    LoanTerms terms;
    ReadInput(inputs, terms);
    return Summarize(MakeStepper(RepaymentMethod::EqualPrincipal, terms));
}

TEST(SummaryBytes, SkippedEventsAreWrittenAPieceAtATime)
{
    // 4,996 skipped: their lines run over several pieces, each of whole lines.
    const ScheduleSummary summary = EndedEarly("5000");
    const ScheduleSummary plain = PlainOf("5000");
    for (const ListingFormat format :
         {ListingFormat::TextUtf8, ListingFormat::TextCp932, ListingFormat::Csv, ListingFormat::JsonLines}) {
        SummaryBytes bytes = SummaryText(summary, &plain, 1, format, kSeparators);
        // The limit equals the number skipped, so Shown leaves nothing out and gives the text the
        // pieces must add up to. It is called before Next(), and the comparison below also shows
        // that it doesn't use up any pieces.
        const std::string whole = bytes.Shown(summary.skipped.Count(), kSeparators);
        std::string pieces;
        int count = 0;
        for (std::string_view piece = bytes.Next(); !piece.empty(); piece = bytes.Next(), ++count) {
            // A piece may pass 65,536 bytes by at most 80, so memory stays bounded however many
            // events were skipped.
            EXPECT_LE(piece.size(), std::size_t{1 << 16} + 80);
            if (format != ListingFormat::JsonLines) {
                EXPECT_EQ(piece.back(), '\n');
            }
            pieces += piece;
        }
        // Without this the test would also pass if the whole text came as a single piece.
        EXPECT_GT(count, 3);
        EXPECT_EQ(pieces, whole);
    }
}

TEST(SummaryBytes, AViewListsTheFirstSkippedEventsAndCountsTheRest)
{
    const std::string line = "適用されなかった金利変更";
    // Counts how often the heading appears. Searching on from the next byte is enough, as in UTF-8
    // a match can't begin in the middle of a character.
    const auto count = [&](const std::string& in) {
        std::size_t found = 0;
        for (std::size_t at = in.find(line); at != std::string::npos; at = in.find(line, at + 1))
            ++found;
        return found;
    };
    // As many as a view lists, or fewer: the text as it is.
    const ScheduleSummary few = EndedEarly("104");
    const ScheduleSummary fewPlain = PlainOf("104");
    const std::string text = testing::WholeText(SummaryText(few, &fewPlain, 1, ListingFormat::TextUtf8, kSeparators));
    EXPECT_EQ(count(text), 100u);
    // 104 payments leave exactly 100 skipped, the most a view lists, so this is the boundary where
    // no line with a count of the rest may appear yet.
    EXPECT_EQ(SummaryText(few, &fewPlain, 1, ListingFormat::TextUtf8, kSeparators).Shown(kSkippedShown, kSeparators),
              text);
    // 2,147,483,643 skipped: the first 100, then how many more, made at once.
    const ScheduleSummary many = EndedEarly("2147483647");
    ASSERT_EQ(many.skipped.Count(), 2147483643);
    // The short loan's plain summary is good enough here, because only the lines of skipped events
    // are looked at.
    const std::string shown =
        SummaryText(many, &fewPlain, 1, ListingFormat::TextUtf8, kSeparators).Shown(kSkippedShown, kSeparators);
    EXPECT_EQ(count(shown), 100u);
    const std::size_t rest = shown.find("… ほか 2,147,483,543 件\n");
    ASSERT_NE(rest, std::string::npos) << shown;
    // The skipped changes start at 2006/1, so the 100th is 99 months later, 2014/4. The text is
    // taken up to its end, which also proves that nothing follows the line counting the other
    // 2,147,483,543.
    EXPECT_EQ(shown.substr(shown.rfind(line, rest)), line + "           2014/4\n… ほか 2,147,483,543 件\n");
}

TEST(Headline, TheFiguresABorrowerReadsFirst)
{
    using Figures = std::vector<std::pair<std::string, std::string>>;
    // Flattens each figure to a heading and one string, with the unit after a space if there is
    // one. The plain schedule is passed only for plans with events, and with it come the figures
    // for what was saved.
    const auto headline = [](const std::string& plan) {
        const Worked worked = Work(plan);
        Figures figures;
        for (const Effect& effect : Headline(worked.summary, worked.plain ? &*worked.plain : nullptr,
                                             worked.terms.KubunTsuki, kSeparators))
            figures.emplace_back(effect.heading, effect.value + (effect.unit.empty() ? "" : " " + effect.unit));
        return figures;
    };
    EXPECT_EQ(headline("method=level\n"), (Figures{{"毎月の返済額", "93,702 円"},
                                                  {"総返済額", "11,242,025 円"},
                                                  {"利息総額", "1,242,025 円"},
                                                  {"完済", "2015/8"},
                                                  {"返済期間", "10 年 0 か月 (120 回)"}}));
    // 107 payments instead of 120 are 13 fewer, or 1 year 1 month, so the last falls in 2014/7
    // instead of 2015/8. The saving is 11,242,025 - 11,019,149 = 222,876.
    EXPECT_EQ(headline("method=level\nprepay=2006/8:1000000\n"),
              (Figures{{"毎月の返済額 (当初)", "93,702 円"},
                       {"毎月の返済額 (変更後)", "93,652 円"},
                       {"総返済額", "11,019,149 円"},
                       {"利息総額", "1,019,149 円"},
                       {"完済", "2014/7"},
                       {"返済期間", "8 年 11 か月 (107 回)"},
                       {"利息軽減額", "222,876 円"},
                       {"短縮期間", "1 年 1 か月 (13 回)"},
                       {"総返済額の減少", "222,876 円"}}));
    // With 3,000,000 of the 10,000,000 repaid through the bonus months, the monthly payment is
    // that of the other 7,000,000: 70 percent of 93,702 is 65,591.
    const Figures bonus = headline("method=level\nbonus=3000000:6\n");
    EXPECT_EQ(Figures(bonus.begin(), bonus.begin() + 2),
              (Figures{{"毎月の返済額", "65,591 円"}, {"ボーナス月の返済額", "234,329 円"}}));
    // At two payments a year the heading speaks of each payment and not of each month, and 20
    // payments of 6 months are still 10 years.
    const Figures twice = headline("method=level\ninterval=twice-yearly\npayments=20\n");
    EXPECT_EQ(twice.front().first, "毎回の返済額");
    EXPECT_EQ(twice.back(), (std::pair<std::string, std::string>{"返済期間", "10 年 0 か月 (20 回)"}));
    // The payments fall over time, so the first and the last are shown. 119 principal shares of
    // 83,333 leave 83,373 for the last, and with 165 of interest that makes 83,538.
    const Figures equal = headline("method=equal\n");
    EXPECT_EQ(Figures(equal.begin(), equal.begin() + 2),
              (Figures{{"初回の返済額", "103,125 円"}, {"最終回の返済額", "83,538 円"}}));
}

TEST(Comparison, EachFigureAgainstTheFirstPlans)
{
    const Worked a = Work(std::string("method=level\n") + kLoan2026);
    const Worked b = Work(std::string("method=level\n") + kLoan2026 + "prepay=2030/4:1000000:shorten\n");
    const PlanOutcome first{a.summary, std::nullopt, std::nullopt, std::nullopt};
    const std::vector<std::string> headings = ComparisonHeadings();
    // Finds a figure by its heading, relying on a column having its figures in the order of
    // ComparisonHeadings(). An unknown heading gives "<no row>", so a renamed row fails with a
    // readable value.
    const auto row = [&](const std::vector<ComparedFigure>& column, const std::string& heading) {
        const auto at = std::find(headings.begin(), headings.end(), heading);
        return at == headings.end() ? ComparedFigure{"<no row>", "", ""} : column.at(static_cast<std::size_t>(at - headings.begin()));
    };
    const std::vector<ComparedFigure> alone = ComparisonColumn(first, nullptr, {}, kSeparators);
    const std::vector<ComparedFigure> against =
        ComparisonColumn({b.summary, 123, std::nullopt, std::nullopt}, &first, {}, kSeparators);
    // Both sizes are checked before any lookup, as `row` uses a heading's position as an index
    // into the column.
    ASSERT_EQ(alone.size(), headings.size());
    ASSERT_EQ(against.size(), headings.size());
    EXPECT_EQ(row(alone, "総返済額").value, "32,708,210");
    EXPECT_EQ(row(alone, "総返済額").difference, "");
    EXPECT_EQ(row(against, "総返済額").value, "32,549,776");
    // 32,549,776 - 32,708,210. The minus is the sign U+2212 and not a hyphen, and the comparison
    // is by bytes.
    EXPECT_EQ(row(against, "総返済額").difference, "(−158,434)");
    EXPECT_EQ(row(against, "返済回数").value, "406 回");
    EXPECT_EQ(row(against, "返済回数").difference, "(−14 回)");
    EXPECT_EQ(row(against, "繰上返済額").difference, "(+1,000,000)");
    // 406 payments from 2026/4 end 405 months later, in 2060/1.
    EXPECT_EQ(row(against, "完済").value, "2060/1");
    EXPECT_EQ(row(alone, "控除見込み額").value, "—");  // no deduction
    EXPECT_EQ(row(against, "控除見込み額").value, "123");
    EXPECT_EQ(row(against, "状態").value, "完了");
    // The same plan against itself: no differences.
    for (const ComparedFigure& figure : ComparisonColumn(first, &first, {}, kSeparators))
        EXPECT_EQ(figure.difference, "");
}

}  // namespace
}  // namespace hensai
