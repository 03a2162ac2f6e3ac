// What the window shows of a computed listing besides its rows: the event
// lines among them, the figures so far, the yearly table and the chart's
// samples, each against the same thing made in one straight run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "calc/schedule/deduction.h"
#include "calc/schedule/summary.h"
#include "calc/views/chart_samples.h"
#include "calc/schedule/scenario.h"
#include "calc/views/computed_listing.h"
#include "calc/schedule/events.h"
#include "calc/text/listing_text.h"
#include "calc/views/yearly_lines.h"
#include "calc/text/yearly_text.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using Kind = ScheduleEvent::Kind;

// One loan with whatever changes its schedule. The last two members have defaults, so a case
// without a bonus part or the 5-year rules stops after its events. The name goes into
// SCOPED_TRACE, which is how a failure inside a loop tells the case it came from.
struct Scenario {
    const char* name;
    RepaymentMethod method;
    LoanInputs loan;
    std::vector<EventInput> events;
    std::optional<BonusInput> bonus = std::nullopt;
    bool rules = false;
};

// Fills four fields with text, as a user would type them, and leaves the others at the defaults of
// LoanInputs. The event dates in Scenarios() are chosen against those defaults: if a default first
// year moved, an event could land after another row, or after none.
LoanInputs Loan(const char* payments, RepaymentInterval interval = RepaymentInterval::Monthly,
                const char* firstMonth = "9", const char* rate = "2.375")
{
    LoanInputs inputs;
    inputs.Kaisuu = payments;
    inputs.Kubun = interval;
    inputs.SyokaiTsuki = firstMonth;
    inputs.Riritsu = rate;
    return inputs;
}

// The 5-year rules' worked check: 30,000,000 yen at 0.5 % over 420 months.
LoanInputs Loan30()
{
    LoanInputs inputs = Loan("420", RepaymentInterval::Monthly, "9", "0.5");
    inputs.Gankin = "30000000";
    return inputs;
}

// The cases most of the tests here loop over. Their order matters in one place:
// AStoppedListingShowsOnlyTheYearsItHasEnded takes index 6, "across checkpoints", so a new case
// belongs after that one.
std::vector<Scenario> Scenarios()
{
    // This prepayment and the next share August 2006, so a case that lists both has two events
    // after the same row. They differ in mode alone.
    const EventInput prepay{Kind::Prepayment, 2006, 8, "1000000", PrepaymentMode::Shorten};
    const EventInput reduce{Kind::Prepayment, 2006, 8, "1000000", PrepaymentMode::Reduce};
    const EventInput rise{Kind::RateChange, 2007, 1, "3"};
    return {
        {"plain level", RepaymentMethod::LevelPayment, Loan("120"), {}},
        {"plain equal principal", RepaymentMethod::EqualPrincipal, Loan("120"), {}},
        {"worked check, shorten", RepaymentMethod::LevelPayment, Loan("120"), {prepay}},
        {"reduce and a rise", RepaymentMethod::LevelPayment, Loan("120"), {reduce, rise}},
        {"equal principal, two after one row", RepaymentMethod::EqualPrincipal, Loan("120"), {prepay, reduce, rise}},
        {"repaid in full, the rest skipped", RepaymentMethod::LevelPayment, Loan("120"),
         {{Kind::Prepayment, 2006, 8, "99999999"}, rise}},
        {"across checkpoints", RepaymentMethod::LevelPayment, Loan("20000"),
         {{Kind::Prepayment, 2346, 12, "1000"}, {Kind::RateChange, 2346, 12, "1"},
          {Kind::Prepayment, 2700, 1, "5000", PrepaymentMode::Reduce}}},
        {"twice a year from month 11", RepaymentMethod::EqualPrincipal,
         Loan("9000", RepaymentInterval::TwiceYearly, "11"), {{Kind::Prepayment, 2010, 5, "100000"}}},
        {"monthly from month 0", RepaymentMethod::LevelPayment, Loan("50", RepaymentInterval::Monthly, "0"), {}},
        {"twice a year from month 20", RepaymentMethod::LevelPayment,
         Loan("30", RepaymentInterval::TwiceYearly, "20"), {}},
        {"bonus part, level", RepaymentMethod::LevelPayment, Loan("120"), {}, BonusInput{"3000000", 6}},
        {"bonus part, equal principal", RepaymentMethod::EqualPrincipal, Loan("120"), {}, BonusInput{"3000000", 12}},
        {"bonus part across checkpoints", RepaymentMethod::LevelPayment, Loan("20000"), {}, BonusInput{"4000000", 1}},
        {"5-year rules, the worked check", RepaymentMethod::LevelPayment, Loan30(), {{Kind::RateChange, 2006, 8, "5"}},
         std::nullopt, true},
        {"5-year rules across checkpoints, a prepayment under unpaid interest", RepaymentMethod::LevelPayment,
         Loan("9000", RepaymentInterval::Monthly, "9", "0.0001"),
         {{Kind::RateChange, 2006, 8, "5"}, {Kind::Prepayment, 2400, 1, "100000"},
          {Kind::RateChange, 2500, 3, "0.00001"}},
         std::nullopt, true},
        {"bonus part, equal principal across checkpoints", RepaymentMethod::EqualPrincipal, Loan("9000", RepaymentInterval::Monthly, "13"),
         {}, BonusInput{"2000000", 7}},
    };
}

// Makes the stepper that a test hands both to the computed listing and to the straight run it is
// compared with. Since both start from the same stepper, a difference between them comes from the
// view and not from how the input was read.
ScheduleStepper StepperOf(const Scenario& scenario)
{
    LoanTerms terms;
    ReadInput(scenario.loan, terms);
    return MakeScenario(scenario.method, terms, {scenario.events, scenario.bonus, scenario.rules});
}

// Computes on the calling thread with a stop flag that stays false, so the listing is complete on
// return. It is shared because YearlyLines is built from a shared pointer. The separators are
// those the expected texts are made with, or amounts would differ in their grouping.
std::shared_ptr<ComputedListing> Computed(const ScheduleStepper& stepper)
{
    auto listing = std::make_shared<ComputedListing>(stepper, CurrentSeparators());
    std::atomic<bool> stop{false};
    listing->Compute(stop);
    return listing;
}

// Cuts a text into lines without their ends. Each line, the last one included, has to close with
// `end`; an empty text gives no lines.
std::vector<std::string> SplitLines(std::string text, std::string_view end)
{
    std::vector<std::string> lines;
    // With "a\r\nb\r\n": at 0 the end is found at 1, giving "a"; at 3 it is found at 4, giving
    // "b"; then at is 6, the size, and the loop stops without adding an empty line after the last
    // end.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(end, at);
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return lines;
}

// Drains a text made in pieces, where an empty piece marks the end. Each piece is appended before
// the next is asked for, so a view has to stay valid only until the following Next(). The object
// is used up by this, hence the non-const reference.
template <typename Pieces>
std::string Joined(Pieces& pieces)
{
    std::string text;
    for (std::string_view piece = pieces.Next(); !piece.empty(); piece = pieces.Next())
        text += piece;
    return text;
}

// Reads a view from its heading to its last line in one call. Each line is copied into a string,
// so the result does not depend on how long the view given to the callback stays valid.
std::vector<std::string> AllLines(const LineSource& source)
{
    std::vector<std::string> lines;
    source.ForEachLine(0, source.LineCount(), [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// GoogleTest builds a new fixture for each test, so the guard exists before the body starts and
// until after it ends. Each call of CurrentSeparators() in a body falls within that time.
class ComputedViews : public ::testing::Test {
    testing::SeparatorGuard separators_;
};

// Compares the listing twice with the text written in one run: once read from end to end, then in
// short runs that start in the middle, where the listing has to find its place again instead of
// carrying on from the line before.
TEST_F(ComputedViews, ListingLinesAreTheSavedListingEventsIncluded)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const ScheduleStepper stepper = StepperOf(scenario);
        const auto listing = Computed(stepper);
        ListingText text(stepper, RowCount(stepper), CurrentSeparators(), ListingFormat::TextCp932);
        const std::vector<std::string> expected = SplitLines(Joined(text), "\r\n");
        EXPECT_EQ(AllLines(*listing), expected);
        // Every run of three lines, alone: events at its start, its end and within.
        for (std::int64_t first = 0; first + 3 <= listing->LineCount(); first += 1 + first / 200) {
            std::vector<std::string> run;
            listing->ForEachLine(first, 3, [&](std::string_view line) { run.emplace_back(line); });
            // ASSERT ends the test at the first run that differs; the same error would otherwise
            // be printed again for many later starts.
            ASSERT_EQ(run, std::vector<std::string>(expected.begin() + first, expected.begin() + first + 3))
                << "from line " << first;
        }
    }
}

// Works out the expected line of each row by counting through the finished text, so LineOfRow is
// checked against where the lines really stand and not against another calculation of the same
// kind.
TEST_F(ComputedViews, TheLineOfARowIsWhereItsLineStands)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const auto listing = Computed(StepperOf(scenario));
        const std::vector<std::string> lines = AllLines(*listing);
        // A row's line starts with its number; events and unpaid interest with "    *".
        std::int64_t row = 0;
        for (std::size_t line = 1; line < lines.size(); ++line) {
            if (lines[line].starts_with("    *"))
                continue;
            ++row;
            // Rows 1 to 299 are checked one by one, then multiples of 97, the next being 388. A
            // listing of 20,000 rows so takes about 500 lookups.
            if (row < 300 || row % 97 == 0) {
                ASSERT_EQ(listing->LineOfRow(row), static_cast<std::int64_t>(line)) << "row " << row;
            }
        }
        // The row after the last one done maps to the line count, the end of the listing. Lines
        // that follow the last row, such as an event's, therefore still count as before that
        // position.
        EXPECT_EQ(listing->LineOfRow(listing->RowsDone() + 1), listing->LineCount());
    }
}

// Records are asked for over the same range as lines, 0 to LineCount(), so a single count has to
// serve both forms, heading and events included.
TEST_F(ComputedViews, RecordsAreTheSavedCsv)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const ScheduleStepper stepper = StepperOf(scenario);
        const auto listing = Computed(stepper);
        ListingText text(stepper, RowCount(stepper), CurrentSeparators(), ListingFormat::Csv);
        std::vector<std::string> records;
        listing->ForEachRecord(0, listing->LineCount(), [&](std::string_view record) { records.emplace_back(record); });
        EXPECT_EQ(records, SplitLines(Joined(text), "\r\n"));
    }
}

// The listing gathers its figures while it computes, whereas Summarize goes through the schedule
// by itself. Once the listing is complete the two have to agree field by field.
TEST_F(ComputedViews, FiguresAreTheSummaryOfTheWholeSchedule)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const ScheduleStepper stepper = StepperOf(scenario);
        const ScheduleSummary expected = Summarize(stepper);
        // The listing is a temporary that goes away at the end of this statement, so the summary
        // is kept as a copy and not as a reference into it.
        const ScheduleSummary figures = Computed(stepper)->SummarySoFar();
        EXPECT_EQ(figures.rows, expected.rows);
        EXPECT_EQ(figures.lastDate, expected.lastDate);
        EXPECT_EQ(figures.totalPaid, expected.totalPaid);
        EXPECT_EQ(figures.interestPaid, expected.interestPaid);
        EXPECT_EQ(figures.prepaid, expected.prepaid);
        EXPECT_EQ(figures.firstPayment, expected.firstPayment);
        EXPECT_EQ(figures.finalPayment, expected.finalPayment);
        EXPECT_EQ(figures.skipped.Count(), expected.skipped.Count());
        // ASSERT and not EXPECT: the lines below dereference both optionals, which is valid only
        // if both are filled. The bonus figures are guarded in the same way.
        ASSERT_EQ(figures.rules.has_value(), expected.rules.has_value());
        if (expected.rules) {
            EXPECT_EQ(figures.rules->unpaidMax, expected.rules->unpaidMax);
            EXPECT_EQ(figures.rules->reviewPayments, expected.rules->reviewPayments);
        }
        ASSERT_EQ(figures.bonus.has_value(), expected.bonus.has_value());
        if (expected.bonus) {
            EXPECT_EQ(figures.bonus->monthlyPayment, expected.bonus->monthlyPayment);
            EXPECT_EQ(figures.bonus->bonusMonthPayment, expected.bonus->bonusMonthPayment);
            EXPECT_EQ(figures.bonus->payment, expected.bonus->payment);
        }
    }
}

TEST_F(ComputedViews, YearlyLinesAreTheYearlyTable)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const ScheduleStepper stepper = StepperOf(scenario);
        YearlyText text(stepper, RowCount(stepper), ListingFormat::TextCp932, CurrentSeparators());
        // The shared pointer passed in is a temporary, so the view has to hold its own share of
        // the listing to be read on the next line.
        const YearlyLines years(Computed(stepper));
        EXPECT_EQ(AllLines(years), SplitLines(Joined(text), "\r\n"));
    }
}

TEST_F(ComputedViews, YearlyLinesCarryTheDeduction)
{
    // Drawn in December, first repaid in January, a period that runs past
    // the last row; with a prepayment that ends the deduction, without, and
    // a loan under ten years from the start, which has none for one to end.
    DeductionInput input;
    input.kind = HomeKind::New;
    input.grade = EnergyGrade::Zeh;
    input.moveIn = "2025";
    input.cap = "20000000";
    input.years = "13";
    input.incomeTax = "50000";
    input.taxableIncome = "1000000";
    struct Case {
        const char* name;
        const char* payments;
        std::vector<EventInput> events;
        std::int32_t lastYear;  // the later of the last row's and the period's end
        bool ended;
    };
    // Payments begin in January 2026. The 150th falls in June 2038, later than the thirteenth
    // deduction year, 2037, so the first case ends in 2038. Shortened by the prepayment, the
    // second has its last row no later than 2037, and the period decides. The 100th payment falls
    // in April 2034, so the third also ends with the period.
    const Case cases[] = {
        {"none", "150", {}, 2038, false},
        {"a prepayment", "150", {{Kind::Prepayment, 2027, 6, "3000000", PrepaymentMode::Shorten}}, 2037, true},
        {"under ten years", "100", {{Kind::Prepayment, 2027, 6, "3000000", PrepaymentMode::Reduce}}, 2037, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoanInputs loan = Loan(c.payments, RepaymentInterval::Monthly, "1");
        loan.KariireNen = "2025";
        loan.KariireTsuki = "12";
        loan.SyokaiNen = "2026";
        const LoanTerms terms = testing::TermsOf(loan);
        // The third argument is the year the loan is drawn. The same plan then goes to the
        // listing, the text and the summary, which have to agree on it.
        const DeductionPlan plan = ReadDeduction(input, terms, 2025);
        const ScheduleStepper stepper = MakeScenario(RepaymentMethod::LevelPayment, terms, {c.events, std::nullopt});
        auto listing = std::make_shared<ComputedListing>(stepper, CurrentSeparators(), plan);
        std::atomic<bool> stop{false};
        listing->Compute(stop);
        const YearlyLines years(listing);
        for (const ListingFormat format : {ListingFormat::TextCp932, ListingFormat::Csv}) {
            YearlyText text(stepper, RowCount(stepper), format, CurrentSeparators(), plan);
            std::vector<std::string> shown;
            const auto keep = [&](std::string_view line) { shown.emplace_back(line); };
            // The view gives table lines and CSV records through separate calls, but both are
            // indexed by the same LineCount().
            if (format == ListingFormat::Csv)
                years.ForEachRecord(0, years.LineCount(), keep);
            else
                years.ForEachLine(0, years.LineCount(), keep);
            EXPECT_EQ(shown, SplitLines(Joined(text), "\r\n"));
        }
        // The loan's first row is in 2026, so a first line for 2025 shows that the table starts
        // with the year of borrowing.
        EXPECT_EQ(years.Year(0).year, 2025);
        // LineCount() includes the heading and Year() counts from 0 without it, so the last year
        // is at LineCount() - 2.
        EXPECT_EQ(years.Year(years.LineCount() - 2).year, c.lastYear);
        const auto summary = years.Deduction();
        ASSERT_TRUE(summary.has_value());
        const DeductionSummary expected = SummarizeDeduction(stepper, plan);
        EXPECT_EQ(summary->total, expected.total);
        EXPECT_EQ(summary->taxTotal->lost, expected.taxTotal->lost);
        // Both summaries are held against the value given in the case, not just against each
        // other, so an end missed by both would still fail.
        EXPECT_EQ(summary->end.has_value(), c.ended);
        EXPECT_EQ(expected.end.has_value(), c.ended);
    }
}

TEST_F(ComputedViews, YearsWithoutARowComeInPiecesOfBoundedSize)
{
    // Borrowed 200,000 years before the first payment, with a deduction: a
    // line for every year between, which comes out a piece at a time.
    LoanInputs loan = Loan("24");
    loan.KariireNen = "2023";
    loan.SyokaiNen = "202023";
    DeductionInput input;
    input.kind = HomeKind::New;
    input.grade = EnergyGrade::Other;
    input.years = "2";
    const LoanTerms terms = testing::TermsOf(loan);
    const DeductionPlan plan = ReadDeduction(input, terms, 2023);
    const ScheduleStepper stepper = MakeStepper(RepaymentMethod::LevelPayment, terms);
    YearlyText text(stepper, RowCount(stepper), ListingFormat::TextCp932, CurrentSeparators(), plan);
    std::string table;
    // Done by hand instead of with Joined, because the size of each piece is checked on its way.
    // The year column and line end alone take 8 bytes a line, over 1.6 million for the table, so a
    // single piece within the limit could not hold it.
    for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next()) {
        ASSERT_LE(piece.size(), std::size_t{80'000});
        table += piece;
    }
    const std::vector<std::string> lines = SplitLines(table, "\r\n");
    // One heading, the 200,000 years from 2023 to 202022 that have no row, and three with rows: 24
    // payments from September 202023 run to August 202025. The year 202023 therefore stands at
    // index 1 + 200,000.
    ASSERT_EQ(lines.size(), 1u + 200'000u + 3u);
    EXPECT_TRUE(lines[1].starts_with("  2023")) << lines[1];
    EXPECT_TRUE(lines[200'001].starts_with("202023")) << lines[200'001];

    // The window's view of the same years, made as they are shown.
    auto listing = std::make_shared<ComputedListing>(stepper, CurrentSeparators(), plan);
    std::atomic<bool> stop{false};
    listing->Compute(stop);
    EXPECT_EQ(AllLines(YearlyLines(listing)), lines);
}

TEST_F(ComputedViews, AStoppedListingShowsOnlyTheYearsItHasEnded)
{
    Scenario scenario = Scenarios()[6];
    // So many payments that the computation is still far from its end when the stop flag is set.
    scenario.loan.Kaisuu = "100000000";
    scenario.method = RepaymentMethod::EqualPrincipal;
    const ScheduleStepper stepper = StepperOf(scenario);
    // Stopped once the first rows are done, long before the last.
    auto listing = std::make_shared<ComputedListing>(stepper, CurrentSeparators());
    std::atomic<bool> stop{false};
    // Compute runs on the test's own thread, so a second one has to watch RowsDone() and set the
    // flag. It waits for a first row because a listing stopped at zero rows would leave no years
    // to compare.
    std::thread stopper([&] {
        while (listing->RowsDone() == 0)
            std::this_thread::yield();
        stop = true;
    });
    listing->Compute(stop);
    stopper.join();
    ASSERT_EQ(listing->GetOutcome(), ComputedListing::Outcome::Stopped);
    const std::int64_t rows = listing->RowsDone();
    // September to December are rows 1 to 4 and January is row 5. Four rows give (4 + 7) / 12 = 0
    // ended years, five give 1, and the second year ends with row 17, where 24 / 12 = 2. The 1
    // added is the heading.
    const YearlyLines years(listing);
    // A year has ended once January's row is done (the first year began in September).
    EXPECT_EQ(years.LineCount(), 1 + (rows + 7) / 12);

    const std::vector<std::string> shown = AllLines(years);
    YearlyText text(stepper, RowCount(stepper), ListingFormat::TextCp932, CurrentSeparators());
    std::string table;
    // Takes pieces only until there are as many line ends as lines shown, since the whole table
    // would mean running through the full schedule.
    while (std::count(table.begin(), table.end(), '\n') < static_cast<std::ptrdiff_t>(shown.size()))
        table += text.Next();
    std::vector<std::string> expected = SplitLines(table, "\r\n");
    // The last piece may bring more lines than the stopped listing shows; these are cut off before
    // comparing.
    expected.resize(shown.size());
    EXPECT_EQ(shown, expected);
}

TEST_F(ComputedViews, BalanceSamplesAreTheRowsBalances)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const auto listing = Computed(StepperOf(scenario));
        // Index 0 holds the balance before the first row, so a row's number is also its index in
        // this list.
        std::vector<double> balances{listing->StateBefore(1).ShownBalance()};
        listing->ForEachRow(1, listing->RowsDone(), [&](const ListingRow& row) { balances.push_back(row.balance); });
        const std::vector<BalancePoint> points = SampleBalance(*listing, 40);
        ASSERT_LE(points.size(), 42u);
        EXPECT_EQ(points.front().row, 0);
        EXPECT_EQ(points.back().row, listing->RowsDone());
        for (const BalancePoint& point : points) {
            // Compared exactly, as doubles: a sample has to be the balance of a row itself, not a
            // value worked out between two rows.
            EXPECT_EQ(point.balance, balances[static_cast<std::size_t>(point.row)]) << "row " << point.row;
        }
    }
}

TEST_F(ComputedViews, TwoToThe31RowsAreSampledAtCheckpoints)
{
    // Twice a year, 2,147,483,647 rows: worked out for a moment, then stopped.
    LoanInputs loan = Loan("2147483647", RepaymentInterval::TwiceYearly, "1");
    loan.Riritsu = "0.5";
    // With two payments a year from January 1000, the last row would fall in 1000 + 1,073,741,823
    // = 1,073,742,823, which still fits a 32-bit year.
    loan.KariireNen = loan.SyokaiNen = "1000";
    const ScheduleStepper stepper = StepperOf({"long", RepaymentMethod::EqualPrincipal, loan, {}});
    auto listing = std::make_shared<ComputedListing>(stepper, CurrentSeparators());
    std::atomic<bool> stop{false};
    std::thread worker([&] { listing->Compute(stop); });
    // Waits until the rows are well past kRowsSampledInOneRun, because the checks below expect the
    // points between the ends to lie on checkpoints.
    while (listing->RowsDone() < 3 * kRowsSampledInOneRun)
        std::this_thread::yield();
    stop = true;
    // Joined before anything is read, so the row count, the samples and the years below all
    // describe the same stopped listing.
    worker.join();

    const std::int64_t rows = listing->RowsDone();
    const std::vector<BalancePoint> points = SampleBalance(*listing, 300);
    ASSERT_GE(points.size(), 10u);
    ASSERT_LE(points.size(), 302u);
    EXPECT_EQ(points.back().row, rows);
    // Starts at 1 because point 0 is the balance before the first row, which ForEachRow has no row
    // for. Steps of 37 keep the number of recomputed rows small.
    for (std::size_t i = 1; i < points.size(); i += 37) {
        SCOPED_TRACE(points[i].row);
        listing->ForEachRow(points[i].row, 1, [&](const ListingRow& row) { EXPECT_EQ(row.balance, points[i].balance); });
        // The last point is exempt: it is the last row done, wherever the computation stopped.
        if (i + 1 < points.size()) {
            EXPECT_EQ(points[i].row % ComputedListing::kCheckpointInterval, 0);
        }
    }

    const YearlyLines years(listing);
    const std::vector<YearRecord> sampled = SampleYears(years, 50);
    ASSERT_EQ(sampled.size(), 50u);
    EXPECT_EQ(sampled.front().year, 1000);
    // The years follow one another from 1000 without a gap. With a heading and three years,
    // LineCount() is 4 and the last year is 1000 + 4 - 2 = 1002.
    EXPECT_EQ(sampled.back().year, 1000 + years.LineCount() - 2);
}

// Compares the direct calculation with the rows themselves, for first months within 1 to 12 and
// outside that range. Monthly from month 9, for example, the first year has rows 1 to 4 and the
// next begins with row 5.
TEST(FirstRowOfYear, IsTheFirstRowOfThatYearInEveryCycleOfMonths)
{
    for (const auto interval : {RepaymentInterval::Monthly, RepaymentInterval::TwiceYearly}) {
        for (const char* month : {"1", "6", "7", "9", "12", "0", "-7", "13", "20", "31"}) {
            SCOPED_TRACE(std::string(month) + (interval == RepaymentInterval::Monthly ? " monthly" : " twice"));
            LoanTerms terms;
            ReadInput(Loan("200", interval, month), terms);
            const ScheduleStepper stepper = MakeStepper(RepaymentMethod::EqualPrincipal, terms);
            ScheduleState state = Start(stepper);
            std::map<std::int32_t, std::int64_t> first;
            // Rows arrive in ascending order and try_emplace leaves an existing entry alone, so
            // each year keeps the number of its earliest row.
            RunRows(stepper, state, 201, [&](const ListingRow& row) { first.try_emplace(row.year, row.number); });
            for (const auto& [year, row] : first) {
                EXPECT_EQ(FirstRowOfYear(terms, year), row) << year;
            }
        }
    }
}

}  // namespace
}  // namespace hensai
