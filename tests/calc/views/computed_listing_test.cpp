// The resumable steppers and the listing kept as checkpoints: every way of
// reaching a row gives the same row as the plain schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calc/text/make_listing.h"
#include "calc/views/computed_listing.h"
#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/number/errors.h"
#include "calc/text/cp932.h"
#include "calc/text/listing_text.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::MemoryListing;
using testing::TermsOf;

// The default loan with its number of payments and rate replaced. The values are strings, as a
// user would enter them, and TermsOf turns them into terms.
LoanInputs Inputs(const char* payments, const char* rate = "2.375")
{
    LoanInputs inputs;
    inputs.Kaisuu = payments;
    inputs.Riritsu = rate;
    return inputs;
}

// The lines the plain schedule makes, by building the whole listing.
std::vector<std::string> PlainLines(RepaymentMethod method, const LoanInputs& inputs)
{
    LoanTerms terms = TermsOf(inputs);
    MemoryListing listing;
    // An Error is expected for some inputs and swallowed here: the lines added before it are
    // exactly what a failing ComputedListing must hold as well. The first line is the header, so a
    // complete schedule of n rows gives n + 1 lines.
    try {
        if (method == RepaymentMethod::EqualPrincipal)
            MakeGankinKintou(terms, listing);
        else
            MakeGanriKintou(terms, listing);
    } catch (const Error&) {
    }
    return listing.lines;
}

// Computes the whole listing on the calling thread before returning, with a stop flag that is
// never set. Whether it completed or failed has to be read from GetOutcome().
std::unique_ptr<ComputedListing> Computed(RepaymentMethod method, const LoanInputs& inputs)
{
    auto listing = std::make_unique<ComputedListing>(MakeStepper(method, TermsOf(inputs)), CurrentSeparators());
    std::atomic<bool> stop{false};
    listing->Compute(stop);
    return listing;
}

// Copies the line inside the callback, while the view is valid for sure. If the callback isn't
// called, the result is empty and the comparison fails.
std::string LineOf(const ComputedListing& listing, std::int64_t index)
{
    std::string line;
    listing.ForEachLine(index, 1, [&](std::string_view text) { line = text; });
    return line;
}

// Holds the separators for the length of each test. The plain listing and the computed one are
// formatted by separate calls, and their lines can only match if both use the same separators.
class Stepper : public ::testing::Test {
    testing::SeparatorGuard separators_;
};

TEST_F(Stepper, EndsExactlyAfterTheLastOfTwoToThe31Rows)
{
    // Twice a year from 1073741824/1, the 2,147,483,647th payment falls in
    // 2147483647/1: no year overflows, and no row follows it.
    LoanInputs inputs = Inputs("2147483647", "0");
    // With no principal and no rate the balance is 0 at every row, so the state can be moved to
    // any row below without working out what came before.
    inputs.Gankin = "0";
    inputs.Kubun = RepaymentInterval::TwiceYearly;
    inputs.KariireNen = inputs.SyokaiNen = "1073741824";
    inputs.KariireTsuki = inputs.SyokaiTsuki = "1";
    const ScheduleStepper stepper = MakeStepper(RepaymentMethod::EqualPrincipal, TermsOf(inputs));
    ASSERT_EQ(RowCount(stepper), 2147483647);

    // Starts three rows before the end instead of running two billion. Payment n falls 6(n - 1)
    // months after 1073741824/1, so payment 2147483645 is in 2147483646/1. The number, the date
    // and the balance must be moved together, or the rows would not be those of this loan.
    ScheduleState state = Start(stepper);
    state.next = 2147483645;
    state.date = {2147483646, 1};
    state.balance = 0;
    std::vector<ListingRow> rows;
    // Asks for one row more than there are, so the run has to stop by itself and not because the
    // limit was reached.
    RunRows(stepper, state, RowCount(stepper) + 1, [&](const ListingRow& row) { rows.push_back(row); });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, 2147483645);
    EXPECT_EQ(rows[2].number, 2147483647);
    EXPECT_EQ(rows[2].year, 2147483647);
    EXPECT_EQ(rows[2].month, 1);
    // One past the last row, a value that doesn't fit in 32 bits. A narrower counter would wrap
    // around here.
    EXPECT_EQ(state.next, 2147483648);
}

TEST_F(Stepper, CheckpointedLinesEqualThePlainSchedule)
{
    constexpr std::int64_t kInterval = ComputedListing::kCheckpointInterval;
    for (const auto method : {RepaymentMethod::EqualPrincipal, RepaymentMethod::LevelPayment}) {
        SCOPED_TRACE(static_cast<int>(method));
        const LoanInputs inputs = Inputs("20000", "1.5");
        const std::vector<std::string> plain = PlainLines(method, inputs);
        ASSERT_EQ(plain.size(), 20001u);
        const auto computed = Computed(method, inputs);
        const ComputedListing& listing = *computed;
        EXPECT_EQ(listing.GetOutcome(), ComputedListing::Outcome::Completed);
        EXPECT_EQ(listing.LineCount(), 20001);

        // Around every checkpoint, the first and the last lines.
        std::set<std::int64_t> indexes = {0, 1, 2, 20000};
        // Takes the lines on both sides of each checkpoint, where an index one off or a state
        // saved one row too early or too late would show.
        for (std::int64_t boundary = kInterval; boundary < 20000; boundary += kInterval)
            indexes.insert({boundary - 1, boundary, boundary + 1, boundary + 2});
        for (const std::int64_t index : indexes)
            EXPECT_EQ(LineOf(listing, index), plain[static_cast<std::size_t>(index)]) << "line " << index;

        // A run of lines across a checkpoint.
        std::vector<std::string> run;
        // Begins 3 lines before the checkpoint and ends 7 lines on from it, so a single read has
        // to go on past the boundary without repeating or losing a row.
        listing.ForEachLine(kInterval - 3, 10, [&](std::string_view line) { run.emplace_back(line); });
        EXPECT_EQ(run, std::vector<std::string>(plain.begin() + kInterval - 3, plain.begin() + kInterval + 7));
    }
}

TEST_F(Stepper, AnErrorPartWayEndsTheRowsWhereThePlainScheduleStops)
{
    struct Case {
        const char* name;
        RepaymentMethod method;
        LoanInputs inputs;
    };
    // From 2147483000/9 the rows last until 2147483647/12, which is 647 years and 4 months or
    // 7,768 rows. That is far fewer than the payments asked for.
    LoanInputs yearOverflow = Inputs("2147483647");
    yearOverflow.KariireNen = "2147483000";
    yearOverflow.SyokaiNen = "2147483000";
    // Half a year's interest on 1 at this rate is about 8.5e307, which a double still holds, but
    // the sum of three such payments is beyond its limit of about 1.8e308. So the total fails
    // after a few rows while the single amounts are still in range.
    LoanInputs totalOverflow = Inputs("9000", "1.7e310");
    totalOverflow.Gankin = "1";
    totalOverflow.Kubun = RepaymentInterval::TwiceYearly;
    const Case cases[] = {
        {"year, equal principal", RepaymentMethod::EqualPrincipal, yearOverflow},
        {"year, level", RepaymentMethod::LevelPayment, [&] {
             // A level payment rests on (1 + r)^n. With n = 2147483647 a rate of 2.375 percent
             // takes that far beyond a double, while 0.0001 percent keeps it near e^179, so this
             // case can get as far as the year it is named for.
             LoanInputs level = yearOverflow;
             level.Riritsu = "0.0001";
             return level;
         }()},
        {"total beyond the double range", RepaymentMethod::EqualPrincipal, totalOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> plain = PlainLines(c.method, c.inputs);
        const auto computed = Computed(c.method, c.inputs);
        const ComputedListing& listing = *computed;
        // Asserted first because Error() is rethrown below, and rethrowing needs an exception to
        // be there.
        ASSERT_EQ(listing.GetOutcome(), ComputedListing::Outcome::Failed);
        // The row that failed must not be counted: the last line is the last one the plain
        // schedule completed.
        EXPECT_EQ(listing.LineCount(), static_cast<std::int64_t>(plain.size()));
        EXPECT_EQ(LineOf(listing, listing.LineCount() - 1), plain.back());
        EXPECT_THROW(std::rethrow_exception(listing.Error()), Error);
    }
}

TEST_F(Stepper, AStoppedListingKeepsWhatItHasDone)
{
    ComputedListing listing(MakeStepper(RepaymentMethod::EqualPrincipal, TermsOf(Inputs("1000000"))),
                            CurrentSeparators());
    // Set before Compute starts, so no row is made and the header is the only line. Being stopped
    // is an outcome of its own and not a failure, hence no error.
    std::atomic<bool> stop{true};
    listing.Compute(stop);
    EXPECT_EQ(listing.GetOutcome(), ComputedListing::Outcome::Stopped);
    EXPECT_EQ(listing.LineCount(), 1);
    EXPECT_EQ(listing.Error(), nullptr);
}

TEST_F(Stepper, TextIsThePlainListingInBothEncodings)
{
    const LoanInputs inputs = Inputs("3000");
    const std::vector<std::string> plain = PlainLines(RepaymentMethod::LevelPayment, inputs);
    // The row lines are plain ASCII and so the same bytes in both encodings. Only the header and
    // the line ends differ, "\r\n" in code page 932 and "\n" in UTF-8. The plain listing's header
    // is already in code page 932, so the UTF-8 one is written out here.
    std::string cp932 = plain[0] + "\r\n";
    std::string utf8 = " 回 (  年/月)    返済額    利息分    元金分    返済総額        残額\n";
    for (std::size_t i = 1; i < plain.size(); ++i) {
        cp932 += plain[i] + "\r\n";
        utf8 += plain[i] + "\n";
    }

    const auto computed = Computed(RepaymentMethod::LevelPayment, inputs);
        const ComputedListing& listing = *computed;
    for (const auto& [encoding, expected] : {std::pair{ListingFormat::TextCp932, cp932},
                                            std::pair{ListingFormat::TextUtf8, utf8}}) {
        // A new text for each encoding, as reading it to the end uses it up.
        ListingText text = listing.Text(encoding);
        std::string bytes;
        for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next())
            bytes += piece;
        EXPECT_EQ(bytes, expected);
        // A text that broke off also just ends, so the caller has to ask Error() to tell it from a
        // complete one.
        EXPECT_EQ(text.Error(), nullptr);
    }
}

TEST_F(Stepper, TextHasTheEventsAfterTheLastRow)
{
    // The first prepayment shortens the term to row 107; the second, after
    // that row, settles what is left: its line is the listing's last.
    LoanInputs inputs = Inputs("140", "0.1");
    inputs.Gankin = "901";
    inputs.SyokaiNen = "2012";
    inputs.SyokaiTsuki = "5";
    const LoanTerms terms = TermsOf(inputs);
    // Listed with the later date first, so the result can't depend on the order in which the
    // events are entered. Row 107 counted from 2012/5 is 2021/3, the month of the second one to
    // take effect.
    const std::vector<EventInput> events{
        {ScheduleEvent::Kind::Prepayment, 2021, 3, "300", PrepaymentMode::Shorten},
        {ScheduleEvent::Kind::Prepayment, 2014, 8, "113", PrepaymentMode::Reduce}};
    const ScheduleStepper stepper = MakeStepper(RepaymentMethod::LevelPayment, terms, ReadEvents(events, terms));
    ComputedListing listing(stepper, CurrentSeparators());
    std::atomic<bool> stop{false};
    listing.Compute(stop);
    ASSERT_EQ(listing.RowsDone(), 107);

    const auto bytesOf = [](ListingText text) {
        std::string bytes;
        for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next())
            bytes += piece;
        return bytes;
    };
    const std::string saved = bytesOf(listing.Text(ListingFormat::TextCp932));
    // The same text made in two ways, from the computed listing and straight from the stepper.
    // They must agree on the event lines after the last row as well.
    EXPECT_EQ(saved, bytesOf(ListingText(stepper, RowCount(stepper), CurrentSeparators(), ListingFormat::TextCp932)));
    // Each line ends in one '\n', so this ties the number of lines shown on screen to the text
    // that is saved.
    EXPECT_EQ(static_cast<std::int64_t>(std::count(saved.begin(), saved.end(), '\n')), listing.LineCount());
    // The closing "\r\n" starts at size - 2, so searching back from size - 3 finds the break
    // before it. Two characters further the last line begins, and its first 12 are compared.
    EXPECT_EQ(saved.substr(saved.rfind("\r\n", saved.size() - 3) + 2, 12), "    * 2021/3");
}

TEST_F(Stepper, LinesOfTheEventsLeftAtTheEndAreFoundWithoutWalkingThem)
{
    const auto path = [](std::int32_t year, std::int32_t month, const char* step, const char* every, const char* count) {
        EventInput input{ScheduleEvent::Kind::RatePath, year, month, step};
        input.every = every;
        input.count = count;
        return input;
    };
    const auto prepayment = [](std::int32_t year, std::int32_t month, const char* amount) {
        return EventInput{ScheduleEvent::Kind::Prepayment, year, month, amount, PrepaymentMode::Shorten};
    };
    // Two paths and a rate change after the prepayment of 2005/12 ends the loan.
    {
        // The prepayment in row 4 ends the loan, so the lines left are those of three events whose
        // dates interleave: one path monthly, one every second month and a single rate change.
        // Finding a line by its index has to merge them in the same order as writing them all
        // does.
        const ScheduleStepper stepper = MakeScenario(
            RepaymentMethod::LevelPayment, TermsOf(Inputs("60")),
            {{path(2005, 10, "0.25", "1", "60"), prepayment(2005, 12, "100000000"),
              {ScheduleEvent::Kind::RateChange, 2006, 6, "3"}, path(2005, 11, "-0.1", "2", "30")}});
        ComputedListing listing(stepper, CurrentSeparators());
        std::atomic<bool> stop{false};
        listing.Compute(stop);
        ListingText text(stepper, RowCount(stepper), CurrentSeparators(), ListingFormat::TextCp932);
        std::vector<std::string> lines;
        for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next())
            for (std::size_t at = 0; at < piece.size();) {
                // Each piece is split on its own, which relies on a piece holding whole lines.
                const std::size_t end = piece.find("\r\n", at);
                lines.emplace_back(piece.substr(at, end - at));
                at = end + 2;
            }
        ASSERT_EQ(listing.LineCount(), static_cast<std::int64_t>(lines.size()));
        // Makes sure that a good part of the lines come after the loan's end, as the loan itself
        // has only 4 rows.
        ASSERT_GT(lines.size(), 80u);
        // Starts at every line in turn and reads 3, so each place where rows, applied events and
        // leftover events meet is crossed from every position. At the last two starts fewer than 3
        // lines are left.
        for (std::int64_t first = 0; first < listing.LineCount(); ++first) {
            std::vector<std::string> shown;
            listing.ForEachLine(first, 3, [&](std::string_view line) { shown.emplace_back(line); });
            const auto from = lines.begin() + first;
            EXPECT_EQ(shown, std::vector<std::string>(from, std::min(from + 3, lines.end()))) << first;
        }
    }
    // 2,147,483,643 changes after the 4th row: counted, and the last line made at once.
    const ScheduleStepper stepper =
        MakeScenario(RepaymentMethod::EqualPrincipal, TermsOf(Inputs("2147483647")),
                     {{path(2005, 10, "0.001", "1", "2147483647"), prepayment(2005, 12, "100000000")}});
    ComputedListing listing(stepper, CurrentSeparators());
    std::atomic<bool> stop{false};
    listing.Compute(stop);
    ASSERT_EQ(listing.GetOutcome(), ComputedListing::Outcome::Completed);
    // The header, 4 rows, 3 changes and the prepayment, then the changes left.
    ASSERT_EQ(listing.LineCount(), 1 + 4 + 3 + 1 + std::int64_t{2147483643});
    EXPECT_EQ(listing.SummarySoFar().skipped.Count(), 2147483643);
    // Lines are kept in code page 932, so the expected text is converted before it is compared.
    const auto skippedLine = [](const char* date) {
        return Utf8ToCp932(std::string("    * ") + date + " 金利上昇 +0.001 %: 返済が終わっているため適用しません");
    };
    EXPECT_EQ(LineOf(listing, 9), skippedLine("2006/1"));
    EXPECT_EQ(LineOf(listing, 1000000008), skippedLine("83335339/4"));
    EXPECT_EQ(LineOf(listing, listing.LineCount() - 1), skippedLine("178958976/3"));
}

TEST_F(Stepper, RowsRemadeFromCheckpointsEqualAStraightRunWithEvents)
{
    // Events across many checkpoints: the state they leave is in every checkpoint after them.
    const LoanTerms terms = TermsOf(Inputs("30000", "1.5"));
    std::vector<EventInput> inputs;
    // Moves along with the row number in the loop, so each event gets the date of a real payment
    // row. It must be advanced at the end of every pass, also when no event is added.
    YearMonth date{terms.SyokaiNen, terms.SyokaiTsuki};
    for (int row = 1; row <= 30000; ++row) {
        // 2999 and 4001 are not divisors of a power of two, so the events drift against
        // checkpoints at regular steps. Odd and even rows alternate between the two rates, and
        // below between the two prepayment modes.
        if (row % 2999 == 0)
            inputs.push_back({ScheduleEvent::Kind::RateChange, date.year, date.month, row % 2 ? "2" : "1"});
        if (row % 4001 == 0)
            inputs.push_back({ScheduleEvent::Kind::Prepayment, date.year, date.month, "3000",
                              row % 2 ? PrepaymentMode::Shorten : PrepaymentMode::Reduce});
        date = NextPaymentMonth(date.year, date.month, terms.KubunKaisuu);
    }
    for (const RepaymentMethod method : {RepaymentMethod::EqualPrincipal, RepaymentMethod::LevelPayment}) {
        const ScheduleStepper stepper = MakeStepper(method, terms, ReadEvents(inputs, terms));
        std::vector<ListingRow> straight;
        ScheduleState state = Start(stepper);
        // The reference: a single pass from the first row that never goes back to a checkpoint.
        RunRows(stepper, state, RowCount(stepper) + 1, [&](const ListingRow& row) { straight.push_back(row); });
        ComputedListing listing(stepper, CurrentSeparators());
        std::atomic<bool> stop{false};
        listing.Compute(stop);
        ASSERT_EQ(listing.RowsDone(), static_cast<std::int64_t>(straight.size()));
        // Ranges that end just after an event and start just after one, across checkpoints.
        for (const auto& [first, most] : std::vector<std::pair<std::int64_t, std::int64_t>>{
                 {1, 5000}, {4095, 5000}, {4096, 5000}, {4097, 5000}, {12003, 5000}, {16385, 5000},
                 {29000, 5000}, {2990, 11}, {3000, 1}, {4000, 3}, {5990, 10}}) {
            // Prepayments that shorten the term can end the loan before row 30000, so a range may
            // start after the last row.
            if (first > listing.RowsDone())
                continue;
            // Rows are numbered from 1 and the range includes `first`, hence the + 1.
            const std::int64_t count = std::min<std::int64_t>(most, listing.RowsDone() - first + 1);
            std::int64_t index = first;
            // The small ranges sit around events: 2990 to 3000 runs over the one at 2999, 3000
            // starts right after it, 4000 to 4002 has 4001 in the middle, and 5990 to 5999 passes
            // 5998. Rows are compared as formatted lines, so a difference shows as the text a
            // reader would see.
            listing.ForEachRow(first, count, [&](const ListingRow& row) {
                EXPECT_EQ(MakeRowLine(row, Separators{}).view(),
                          MakeRowLine(straight[static_cast<std::size_t>(index - 1)], Separators{}).view())
                    << "row " << index;
                ++index;
            });
        }
    }
}

TEST(RefinanceFromListings, IsTheComparisonOfTheSteppers)
{
    // A refinance past the first checkpoint, with costs recovered, never
    // recovered, or none; and one before the first.
    struct Case {
        const char* name;
        std::int32_t year, month;
        const char* costs;
        bool recovered;
    };
    const Case cases[] = {{"recovered", 2422, 4, "300000", true},
                          {"never recovered", 2422, 4, "999999999", false},
                          {"no costs", 2422, 4, "", true},
                          {"before the first checkpoint", 2006, 8, "300000", true}};
    // 10,000 monthly payments from 2005/9 put 2422/4 at row 5000, deep in the schedule, and 2006/8
    // at row 12.
    LoanInputs inputs = Inputs("10000");
    inputs.Gankin = "50000000";
    const LoanTerms terms = TermsOf(inputs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventInput refinance{ScheduleEvent::Kind::Refinance, c.year, c.month, "1.0"};
        refinance.costs = c.costs;
        const ScenarioInput scenario{{refinance}};
        const auto computed = [&](const ScenarioInput& input) {
            auto listing = std::make_unique<ComputedListing>(
                MakeScenario(RepaymentMethod::LevelPayment, terms, input), CurrentSeparators());
            std::atomic<bool> stop{false};
            listing->Compute(stop);
            return listing;
        };
        const auto with = computed(scenario);
        const auto without = computed(WithoutRefinances(scenario));
        std::atomic<bool> stop{false};
        // Works from the two finished listings, while the call below goes through the steppers and
        // full summaries. The second is slower to reason about but independent of checkpoints, so
        // it serves as the reference.
        const std::optional<RefinanceComparison> fromListings = CompareRefinance(*with, *without, stop);
        const RefinanceComparison fromSteppers = CompareRefinance(with->Stepper(), Summarize(with->Stepper()),
                                                                  without->Stepper(), Summarize(without->Stepper()));
        ASSERT_TRUE(fromListings.has_value());
        EXPECT_EQ(fromListings->breakEven.has_value(), c.recovered);
        // Asserted, as the break-even of both is read below as soon as one of them has it.
        ASSERT_EQ(fromListings->breakEven.has_value(), fromSteppers.breakEven.has_value());
        if (fromSteppers.breakEven) {
            EXPECT_EQ(fromListings->breakEven->row, fromSteppers.breakEven->row);
            EXPECT_EQ(fromListings->breakEven->date, fromSteppers.breakEven->date);
        }
        EXPECT_EQ(fromListings->saving, fromSteppers.saving);
        EXPECT_EQ(fromListings->interestSaved, fromSteppers.interestSaved);
        EXPECT_EQ(fromListings->costsCash, fromSteppers.costsCash);
        EXPECT_EQ(fromListings->without.totalPaid, fromSteppers.without.totalPaid);
        // Stopped first, no answer rather than a wrong one.
        stop = true;
        EXPECT_FALSE(CompareRefinance(*with, *without, stop).has_value());
    }
}

}  // namespace
}  // namespace hensai
