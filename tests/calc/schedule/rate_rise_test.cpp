// 金利上昇: a rise path against the rate changes typed by hand, paths under
// the 5-year rules, after a shortening, falling to a floor and remade from
// checkpoints; the stress table and the break-even rise of the worked
// check; the refusals before the first row.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/schedule/rate_rise.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "calc/text/listing_text.h"
#include "calc/views/computed_listing.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::TermsOf;
using Kind = ScheduleEvent::Kind;

// Level, 30,000,000 yen at 0.5 % over 420 payments, borrowed 2026/3/27, first paid 2026/4/27.
LoanInputs Loan(const char* rate = "0.5", const char* payments = "420")
{
    return testing::LoanOf2026("30000000", rate, payments);
}

EventInput Path(std::int32_t year, std::int32_t month, std::string step, std::string every, std::string count,
                std::string limit = "")
{
    EventInput path{Kind::RatePath, year, month, std::move(step)};
    path.every = std::move(every);
    path.count = std::move(count);
    path.limit = std::move(limit);
    return path;
}

EventInput Change(std::int32_t year, std::int32_t month, std::string rate) { return {Kind::RateChange, year, month, rate}; }

std::string Listing(const LoanInputs& loan, const ScenarioInput& scenario, ListingFormat format,
                    RepaymentMethod method = RepaymentMethod::LevelPayment)
{
    const ScheduleStepper stepper = MakeScenario(method, TermsOf(loan), scenario);
    ListingText text(stepper, RowCount(stepper), CurrentSeparators(), format);
    std::string bytes;
    for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next())
        bytes += piece;
    if (text.Error())
        std::rethrow_exception(text.Error());
    return bytes;
}

struct Events {
    std::vector<ScheduleEvent> events;  // copies: a path's change lives only in its callback
    std::vector<bool> applied;
    ScheduleSummary summary;
};

Events EventsOf(const LoanInputs& loan, const ScenarioInput& scenario)
{
    const ScheduleStepper stepper = MakeScenario(RepaymentMethod::LevelPayment, TermsOf(loan), scenario);
    Events run;
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; }, [](const auto&) {},
        [&](const EventOutcome& outcome) {
            run.events.push_back(*outcome.event);
            run.applied.push_back(outcome.applied);
        });
    EventsLeft left(stepper, state);
    while (const EventOutcome* outcome = left.Next()) {
        run.events.push_back(*outcome->event);
        run.applied.push_back(false);
    }
    run.summary = Summarize(stepper);
    return run;
}

const ListingFormat kFormats[] = {ListingFormat::TextUtf8, ListingFormat::TextCp932, ListingFormat::Csv};

TEST(RisePath, IsTheRateChangesTypedByHand)
{
    const std::vector<EventInput> typed = {Change(2027, 3, "0.75"), Change(2028, 3, "1.00"), Change(2029, 3, "1.25"),
                                           Change(2030, 3, "1.50")};
    for (const bool rules : {false, true}) {
        SCOPED_TRACE(rules ? "under the 5-year rules" : "without them");
        const ScenarioInput path{{Path(2027, 3, "0.25", "12", "4")}, std::nullopt, rules};
        const ScenarioInput byHand{typed, std::nullopt, rules};
        for (const ListingFormat format : kFormats)
            EXPECT_EQ(Listing(Loan(), path, format), Listing(Loan(), byHand, format));
        const Events run = EventsOf(Loan(), path);
        ASSERT_EQ(run.events.size(), 4u + (rules ? run.summary.rules->reviews : 0));
        for (std::size_t j = 0; j < 4; ++j) {
            EXPECT_EQ(run.events[j].rateText, typed[j].text);
            EXPECT_EQ(run.events[j].path, 1);
            EXPECT_EQ(run.events[j].pathChange, static_cast<std::int64_t>(j));
        }
        if (!rules) {
            EXPECT_EQ(run.summary.totalPaid, 37771656);
        }
    }
    // The payments the worked check gives after each change.
    const std::string text = Listing(Loan(), {{Path(2027, 3, "0.25", "12", "4")}}, ListingFormat::TextUtf8);
    for (const char* line : {"* 2027/3 金利変更 0.75 %: 返済額 81,141", "* 2028/3 金利変更 1.00 %: 返済額 84,397",
                             "* 2029/3 金利変更 1.25 %: 返済額 87,637", "* 2030/3 金利変更 1.50 %: 返済額 90,856"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(RisePath, TakesItsPlaceAmongTheEventsOfARow)
{
    // A rate change given before the path sets the rate the path's first change adds to.
    Events run = EventsOf(Loan(), {{Change(2027, 3, "2"), Path(2027, 3, "0.25", "6", "2")}});
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_EQ(run.events[0].rateText, "2");
    EXPECT_EQ(run.events[1].rateText, "2.25");
    EXPECT_EQ(run.events[2].rateText, "2.50");
    // Given after it, the rate change applies after the path's change, which added to 0.5.
    run = EventsOf(Loan(), {{Path(2027, 3, "0.25", "6", "2"), Change(2027, 3, "2")}});
    EXPECT_EQ(run.events[0].rateText, "0.75");
    EXPECT_EQ(run.events[1].rateText, "2");
    EXPECT_EQ(run.events[2].rateText, "2.25");
    // Two paths: each adds to whatever is in force, a refinance's rate too.
    EventInput refinance{Kind::Refinance, 2028, 3, "1.2"};
    run = EventsOf(Loan(), {{Path(2027, 3, "0.1", "12", "3"), Path(2027, 9, "1e-1", "12", "2"), refinance}});
    std::vector<std::string> rates;
    for (const ScheduleEvent& event : run.events)
        rates.push_back(event.rateText);
    EXPECT_EQ(rates, (std::vector<std::string>{"0.6", "0.7", "0.8", "1.2", "1.3", "1.4"}));
}

TEST(RisePath, AShorteningLeavesItsLaterChangesSkipped)
{
    // 期間短縮型 after the second change shortens the loan: the changes past its new end are skipped.
    const Events run = EventsOf(Loan(), {{Path(2027, 3, "0.25", "12", "10"),
                                          {Kind::Prepayment, 2028, 4, "25000000", PrepaymentMode::Shorten}}});
    ASSERT_EQ(run.events.size(), 11u);
    EXPECT_EQ(run.events[2].kind, Kind::Prepayment);
    const std::int64_t last = run.summary.rows;
    EXPECT_EQ(last, 66);
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        EXPECT_EQ(run.applied[i], run.events[i].afterRow < last) << i;
        skipped += run.applied[i] ? 0 : 1;
    }
    ASSERT_EQ(skipped, 5u);
    ASSERT_EQ(run.summary.skipped.Count(), static_cast<std::int64_t>(skipped));
    EXPECT_EQ(run.summary.skipped.First(1).front().path, 1);
    EXPECT_EQ(run.summary.skipped.First(1).front().pathChange, 5);
    // The skipped change's line names the rise by its step.
    const std::string text = Listing(Loan(), {{Path(2027, 3, "0.25", "12", "10"),
                                               {Kind::Prepayment, 2028, 4, "25000000", PrepaymentMode::Shorten}}},
                                     ListingFormat::TextUtf8);
    EXPECT_NE(text.find("* 2036/3 金利上昇 +0.25 %: 返済が終わっているため適用しません"), std::string::npos);
    // Past the plain schedule's last row a date is no change at all.
    const Events past = EventsOf(Loan("0.5", "30"), {{Path(2027, 3, "0.25", "12", "10")}});
    EXPECT_EQ(past.events.size(), 2u);  // 2027/3 (row 12) and 2028/3 (row 24)
    EXPECT_TRUE(past.summary.skipped.Empty());
}

TEST(RisePath, ChangesLeftAtTheEndAreSteppedPastByArithmetic)
{
    // Two paths sharing rows, and typed events among their changes: the
    // prepayment of 2026/12 (row 9) ends the loan and leaves them all.
    const ScheduleStepper stepper = MakeScenario(
        RepaymentMethod::LevelPayment, TermsOf(Loan("0.5", "120")),
        {{Path(2026, 5, "0.25", "1", "200"), {Kind::Prepayment, 2026, 12, "100000000", PrepaymentMode::Shorten},
          Change(2027, 6, "2"), Path(2026, 6, "-0.1", "3", "40", "0.1"), Change(2027, 6, "3"),
          {Kind::Prepayment, 2035, 3, "5", PrepaymentMode::Reduce}}});
    ScheduleState state = Start(stepper);
    RunRows(stepper, state, RowCount(stepper) + 1, [](const ListingRow&) {});
    ASSERT_EQ(state.last, 9);
    // One at a time, as the listing writes them.
    struct Left {
        Kind kind;
        std::int64_t afterRow;
        YearMonth date;
        std::int32_t path;
        std::int64_t change;
        bool operator==(const Left&) const = default;
    };
    const auto next = [](EventsLeft& left) -> std::optional<Left> {
        const EventOutcome* outcome = left.Next();
        if (outcome == nullptr)
            return std::nullopt;
        EXPECT_FALSE(outcome->applied);
        const ScheduleEvent& event = *outcome->event;
        return Left{event.kind, event.afterRow, event.date, event.path, event.pathChange};
    };
    std::vector<Left> each;
    EventsLeft all(stepper, state);
    while (const auto left = next(all))
        each.push_back(*left);
    // The first path's changes after rows 10 to 120, three typed events, and
    // the second path's after rows 12 to 120; at row 15 all four in turn.
    ASSERT_EQ(each.size(), 111u + 3 + 37);
    EXPECT_EQ(EventsLeft(stepper, state).Count(), static_cast<std::int64_t>(each.size()));
    EXPECT_EQ(each.front(), (Left{Kind::RateChange, 10, {2027, 1}, 1, 8}));
    EXPECT_EQ(each.back(), (Left{Kind::RateChange, 120, {2036, 3}, 2, 39}));
    const auto row15 = std::find_if(each.begin(), each.end(), [](const Left& left) { return left.afterRow == 15; });
    ASSERT_LE(row15 + 4, each.end());
    EXPECT_EQ((std::vector<std::int32_t>{row15[0].path, row15[1].path, row15[2].path, row15[3].path}),
              (std::vector<std::int32_t>{1, 0, 2, 0}));
    // The summary: the second path's change at row 9, after the prepayment, then all those.
    const SkippedEvents& skipped = Summarize(stepper).skipped;
    EXPECT_EQ(skipped.Count(), static_cast<std::int64_t>(1 + each.size()));
    EXPECT_EQ(skipped.First(1)[0].afterRow, 9);
    EXPECT_EQ(skipped.First(1)[0].path, 2);
    for (std::size_t skip = 0; skip <= each.size() + 1; ++skip) {
        EventsLeft left(stepper, state);
        left.Skip(static_cast<std::int64_t>(skip));
        EXPECT_EQ(next(left), skip < each.size() ? std::optional(each[skip]) : std::nullopt) << skip;
    }
    // None while the schedule runs.
    EXPECT_EQ(EventsLeft(stepper, Start(stepper)).Count(), 0);
}

TEST(RisePath, TwoToThe31ChangesLeftAreACountNotAList)
{
    // The prepayment of 2026/7 (row 4) ends a loan of 2,147,483,647 rows,
    // after the path's third change: its other 2,147,483,643 are skipped.
    const ScheduleStepper stepper = MakeScenario(
        RepaymentMethod::EqualPrincipal, TermsOf(Loan("0.5", "2147483647")),
        {{Path(2026, 5, "0.001", "1", "2147483647"), {Kind::Prepayment, 2026, 7, "100000000", PrepaymentMode::Shorten}}});
    const ScheduleSummary summary = Summarize(stepper);
    EXPECT_EQ(summary.rows, 4);
    const SkippedEvents& skipped = summary.skipped;
    ASSERT_EQ(skipped.Count(), 2147483643);
    const std::vector<SkippedEvent> first = skipped.First(2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].date, (YearMonth{2026, 8}));
    EXPECT_EQ(first[0].pathChange, 3);
    EXPECT_EQ(first[1].date, (YearMonth{2026, 9}));
    const auto at = [&](std::int64_t index) {
        std::optional<SkippedEvent> found;
        skipped.ForEach(index, [&](const ScheduleEvent& event, SkipReason reason) {
            found = SkippedEvent{event, reason};
            return false;
        });
        return found;
    };
    const auto middle = at(1000000000);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->date, (YearMonth{83335359, 12}));
    EXPECT_EQ(middle->pathChange, 1000000003);
    const auto last = at(skipped.Count() - 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->date, (YearMonth{178958996, 10}));
    EXPECT_EQ(last->afterRow, 2147483647);
    EXPECT_EQ(last->reason, SkipReason::Ended);
    EXPECT_FALSE(at(skipped.Count()));
}

TEST(RisePath, FallsToItsFloorAndStops)
{
    const Events run = EventsOf(Loan("2.0"), {{Path(2027, 3, "-0.5", "12", "10", "0.8")}});
    std::vector<std::string> rates;
    for (const ScheduleEvent& event : run.events)
        rates.push_back(event.rateText);
    // 1.5, 1.0, then held at 0.8; the next would not fall: the path ends, nothing listed.
    EXPECT_EQ(rates, (std::vector<std::string>{"1.5", "1.0", "0.8"}));
    EXPECT_TRUE(run.summary.skipped.Empty());
    // A limit already passed makes no change at all; a ceiling for a rise.
    EXPECT_TRUE(EventsOf(Loan("2.0"), {{Path(2027, 3, "-0.5", "12", "3", "2.5")}}).events.empty());
    const Events capped = EventsOf(Loan(), {{Path(2027, 3, "0.4", "1", "100", "1.00")}});
    ASSERT_EQ(capped.events.size(), 2u);
    EXPECT_EQ(capped.events[1].rateText, "1.00");
}

TEST(RisePath, AnyLengthIsRemadeFromCheckpoints)
{
    // 9,000 monthly changes over 10,000 payments, the lines made again from
    // the checkpoints every 4,096 rows as the window reads them.
    LoanInputs loan = Loan("0.001", "10000");
    const ScheduleStepper stepper =
        MakeScenario(RepaymentMethod::EqualPrincipal, TermsOf(loan), {{Path(2026, 6, "0.001", "1", "9000")}});
    ComputedListing listing(stepper, CurrentSeparators());
    std::atomic<bool> stop{false};
    listing.Compute(stop);
    ASSERT_EQ(listing.GetOutcome(), ComputedListing::Outcome::Completed);
    std::string remade;
    for (std::int64_t first = 1; first < listing.LineCount(); first += 777)
        listing.ForEachLine(first, 777, [&](std::string_view line) { (remade += line) += "\r\n"; });
    const std::string whole = Listing(loan, {{Path(2026, 6, "0.001", "1", "9000")}}, ListingFormat::TextCp932,
                                      RepaymentMethod::EqualPrincipal);
    EXPECT_EQ(remade, whole.substr(whole.find('\n') + 1));
    EXPECT_NE(whole.find("9.001 %"), std::string::npos);
}

TEST(RisePath, ASumTooLongFailsWhereItApplies)
{
    const ScheduleStepper stepper = MakeScenario(RepaymentMethod::LevelPayment, TermsOf(Loan("0.5")),
                                                 {{Path(2027, 3, "1e-20", "12", "3")}});
    ScheduleState state = Start(stepper);
    std::int64_t rows = 0;
    try {
        RunRows(stepper, state, RowCount(stepper) + 1, [&](const ListingRow&) { ++rows; });
        FAIL() << "no error";
    } catch (const EIntOverflow& error) {
        EXPECT_STREQ(error.what(), "金利上昇 2027/3: 利率 0.5 に 0.00000000000000000001 を加えると 19 桁を超えます");
    }
    EXPECT_EQ(rows, 12);  // the rows before it stand
}

TEST(RisePath, IsRefusedBeforeTheFirstRow)
{
    struct Case {
        const char* name;
        EventInput path;
        RepaymentInterval interval;
        const char* message;
    };
    const auto monthly = RepaymentInterval::Monthly;
    const Case cases[] = {
        {"a step of 0", Path(2027, 3, "0.00", "12", "4"), monthly, "金利上昇 2027/3 の上昇幅が 0 です"},
        {"a step that is no rate", Path(2027, 3, "1/4", "12", "4"), monthly,
         "金利上昇 2027/3 の上昇幅 '1/4' は浮動小数点数ではありません"},
        {"no interval", Path(2027, 3, "0.25", "0", "4"), monthly, "金利上昇 2027/3 の間隔 0 か月は 1 か月以上ではありません"},
        {"an interval off the rows", Path(2027, 4, "0.25", "9", "4"), RepaymentInterval::TwiceYearly,
         "金利上昇 2027/4 の間隔 9 か月は 6 か月以上の 6 の倍数ではありません"},
        {"an interval that is no integer", Path(2027, 3, "0.25", "1.5", "4"), monthly,
         "金利上昇 2027/3 の間隔 '1.5' は整数ではありません"},
        {"no change", Path(2027, 3, "0.25", "12", "0"), monthly, "金利上昇 2027/3 の回数 0 は 1 回以上ではありません"},
        {"a floor that is no rate", Path(2027, 3, "-0.25", "12", "4", "x"), monthly,
         "金利上昇 2027/3 の下限 'x' は浮動小数点数ではありません"},
        {"a date no row carries", Path(2020, 3, "0.25", "12", "4"), monthly, "金利上昇 2020/3: この年月の返済はありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoanInputs loan = Loan();
        loan.Kubun = c.interval;
        try {
            MakeScenario(RepaymentMethod::LevelPayment, TermsOf(loan), {{c.path}});
            FAIL() << "accepted";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // With a bonus part, as any event.
    EXPECT_THROW(MakeScenario(RepaymentMethod::LevelPayment, TermsOf(Loan()),
                              {{Path(2027, 3, "0.25", "12", "4")}, BonusInput{"3000000", 6}}),
                 EEventError);
}

// The stress table, sequential or on threads.
StressTable TableOf(const ScenarioInput& scenario, StressInput input, unsigned threads = 4,
                    const LoanInputs& loan = Loan())
{
    StressWork work;
    work.threads = threads;
    return *StressTableOf(RepaymentMethod::LevelPayment, TermsOf(loan), scenario, input, work);
}

StressInput At2027(std::vector<std::string> rises = StressInput::DefaultRises(), std::optional<std::string> fixed = {})
{
    return {2027, 3, std::move(rises), std::move(fixed)};
}

TEST(StressTable, TheWorkedCheck)
{
    struct Expected {
        const char* rise;
        const char* rate;
        double nextPayment;
        double total;
        double totalRise;
    };
    const Expected expected[] = {
        {"0", "0.5", 77875, 32708210, 0},
        {"0.25", "0.75", 81141, 34040584, 1332374},
        {"0.5", "1.0", 84492, 35407927, 2699717},
        {"1", "1.5", 91449, 38246518, 5538308},
        {"1.5", "2.0", 98742, 41221807, 8513597},
        {"2", "2.5", 106363, 44331171, 11622961},
        {"3", "3.5", 122555, 50937286, 18229076},
    };
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        const StressTable table = TableOf({}, At2027(), threads);
        EXPECT_EQ(table.row, 12);
        ASSERT_EQ(table.rows.size(), std::size(expected));
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const StressRow& row = table.rows[i];
            SCOPED_TRACE(row.rise);
            EXPECT_EQ(row.rise, expected[i].rise);
            EXPECT_EQ(row.rate, expected[i].rate);
            EXPECT_FALSE(row.error || row.skipped);
            EXPECT_EQ(row.nextPayment, expected[i].nextPayment);
            EXPECT_EQ(row.summary.totalPaid, expected[i].total);
            EXPECT_EQ(row.totalRise, expected[i].totalRise);
            EXPECT_EQ(row.summary.rows, 420);
            EXPECT_EQ(row.summary.interestPaid, Store(Sub(expected[i].total, 30000000)));
            EXPECT_FALSE(row.unpaidFrom.has_value());
        }
    }
}

TEST(StressTable, UnderTheFiveYearRules)
{
    const StressTable table = TableOf({{}, std::nullopt, true}, At2027({"3"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_TRUE(table.underRules);
    const StressRow& rise = table.rows[1];
    EXPECT_EQ(rise.nextPayment, 77875);  // kept until the review after row 60
    EXPECT_EQ(rise.unpaidFrom, 13);
    ASSERT_TRUE(rise.summary.rules.has_value());
    EXPECT_EQ(rise.summary.rules->unpaidMax, 351888);
    EXPECT_EQ(rise.summary.rules->reviews, 4);
    EXPECT_EQ(rise.summary.rows, 420);
    EXPECT_EQ(rise.summary.lastRowPayment, 153214);
    EXPECT_EQ(rise.summary.totalPaid, 54520182);
    EXPECT_FALSE(table.rows[0].unpaidFrom.has_value());
}

TEST(StressTable, SkippedRisesFallsAndTheRateAfterTheRowsEvents)
{
    // The scenario's own rate after the row's events; a fall; a fall to 0 %
    // that level payments cannot divide by.
    const StressTable table =
        TableOf({{Change(2027, 3, "1.25")}}, At2027({"-0.25", "-1.25", "+1e-2"}));
    EXPECT_EQ(table.rows[0].rate, "1.25");
    EXPECT_EQ(table.rows[1].rate, "1.00");
    EXPECT_LT(table.rows[1].totalRise.value(), 0);
    ASSERT_TRUE(table.rows[2].error.has_value());
    EXPECT_EQ(*table.rows[2].error, "金利上昇 2027/3: 0 による浮動小数点数除算");
    EXPECT_EQ(table.rows[3].rate, "1.26");
    // At the last row the rise is skipped, and the scenario has no payment after it.
    const StressTable last = TableOf({}, {2061, 3, {"1"}});
    EXPECT_TRUE(last.rows[1].skipped);
    EXPECT_FALSE(last.rows[0].nextPayment.has_value());
    EXPECT_FALSE(last.rows[0].largestPayment.has_value());
    // The scenario's own path falls to 0 % at 2028/3: the rises are whole
    // schedules, but a failed scenario has no total for them to rise from.
    const StressTable failed = TableOf({{Path(2027, 3, "-0.25", "12", "2")}}, At2027({"0.25", "1"}));
    ASSERT_TRUE(failed.rows[0].error.has_value());
    EXPECT_EQ(*failed.rows[0].error, "金利上昇 2028/3: 0 による浮動小数点数除算");
    for (std::size_t i = 1; i < failed.rows.size(); ++i) {
        EXPECT_FALSE(failed.rows[i].error.has_value());
        EXPECT_EQ(failed.rows[i].summary.rows, 420);
        EXPECT_FALSE(failed.rows[i].totalRise.has_value()) << *failed.rows[i].totalRise;
    }
}

TEST(StressTable, IsRefusedBeforeTheFirstRow)
{
    const auto message = [](const StressInput& input) {
        try {
            TableOf({}, input);
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message({2020, 3, {"1"}}), "金利上昇の比較 2020/3: この年月の返済はありません");
    EXPECT_EQ(message({2027, 3, {"1", "x"}}), "金利上昇の比較 2027/3 の上昇幅 'x' は浮動小数点数ではありません");
    EXPECT_EQ(message({2027, 3, {"1"}, "1,9"}), "固定金利 '1,9' は浮動小数点数ではありません");
    // With a bonus part a rise is one event more.
    EXPECT_THROW(TableOf({{}, BonusInput{"3000000", 6}}, At2027()), EEventError);
}

TEST(StressTable, TakesEachRowsPaymentsForAChart)
{
    StressWork work;
    work.threads = 2;
    work.paymentSamples = 100;
    const StressTable table = *StressTableOf(RepaymentMethod::LevelPayment, TermsOf(Loan()), {}, At2027({"1"}), work);
    for (const StressRow& row : table.rows) {
        // The first row, every fourth after it, and the last.
        ASSERT_EQ(row.payments.size(), 106u);
        EXPECT_EQ(row.payments[0].row, 1);
        EXPECT_EQ(row.payments[0].payment, 78525);
        EXPECT_EQ(row.payments[1].row, 5);
        EXPECT_EQ(row.payments.back().row, 420);
        EXPECT_EQ(row.payments.back().payment, row.summary.lastRowPayment);
    }
    EXPECT_EQ(table.rows[1].payments[2].payment, 77875);  // row 9, before the rise
    EXPECT_EQ(table.rows[1].payments[3].payment, 91449);  // row 13, the first after it
    // None asked for, none taken.
    EXPECT_TRUE(TableOf({}, At2027({"1"})).rows[1].payments.empty());
}

TEST(StressTable, AChartsSamplesFollowTheRowsMadeAndKeepEveryPeak)
{
    StressWork work;
    work.threads = 4;
    work.paymentSamples = 100;
    const auto samplesOf = [&](const char* payments, const ScenarioInput& scenario, const StressInput& input) {
        return *StressTableOf(RepaymentMethod::EqualPrincipal, TermsOf(testing::LoanOf2026("30000000", "3", payments)),
                              scenario, input, work);
    };
    // 2,147,483,647 payments planned, a refinance over 336 rows after the
    // 84th: the loan ends at row 420, its payments rising to 126,785 there.
    EventInput refinance{Kind::Refinance, 2033, 3, "1.5"};
    refinance.rows = "336";
    const StressTable refinanced = samplesOf("2147483647", {{refinance}}, At2027());
    // 100,000 rows made: kept in bounded room, a stretch of 2^n rows a sample.
    const StressTable made = samplesOf("100000", {}, At2027({"1"}));
    for (const StressTable* table : {&refinanced, &made}) {
        for (const StressRow& row : table->rows) {
            SCOPED_TRACE(row.rise);
            const std::vector<StressRow::Payment>& samples = row.payments;
            ASSERT_GE(samples.size(), 100u);
            ASSERT_LE(samples.size(), 201u);
            EXPECT_EQ(samples.front().row, 1);
            EXPECT_EQ(samples.back().row, row.summary.rows);
            EXPECT_EQ(samples.back().payment, row.summary.lastRowPayment);
            const std::int64_t stretch = samples[1].row - samples[0].row;
            EXPECT_EQ(stretch & (stretch - 1), 0) << stretch;
            for (std::size_t i = 1; i + 1 < samples.size(); ++i)
                ASSERT_EQ(samples[i].row - samples[i - 1].row, stretch) << i;
            // No peak the table names above the line: after the refinance
            // the table's; for equal principal alone the first payment.
            const auto highest = std::max_element(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
                return a.payment < b.payment;
            });
            EXPECT_EQ(highest->payment, table == &made ? samples.front().payment : row.largestPayment.value());
            EXPECT_GE(highest->payment, row.largestPayment.value());
        }
    }
    EXPECT_EQ(made.rows[0].payments.front().payment, 75300);
    EXPECT_EQ(refinanced.rows[0].largestPayment, 126785);
    EXPECT_EQ(refinanced.rows[0].summary.rows, 420);
    // The rows before the refinance at 75,000, those after it from 126,785 down.
    const std::vector<StressRow::Payment>& scenario = refinanced.rows[0].payments;
    const auto at = [&](std::int64_t row) {
        return std::find_if(scenario.begin(), scenario.end(), [row](const auto& s) { return s.row > row; })[-1].payment;
    };
    EXPECT_EQ(at(84), 75000);
    EXPECT_EQ(at(85), 126785);
    EXPECT_LT(at(400), 126785);
    EXPECT_GT(at(400), 75000);
}

TEST(StressTable, StopsWhenAsked)
{
    StressWork work;
    work.threads = 2;
    std::atomic<bool> stop{true};
    work.stop = &stop;
    EXPECT_FALSE(StressTableOf(RepaymentMethod::LevelPayment, TermsOf(Loan()), {}, At2027(), work).has_value());
}

TEST(BreakEven, TheWorkedCheck)
{
    for (const unsigned threads : {1u, 3u, 16u}) {
        SCOPED_TRACE(threads);
        const StressTable table = TableOf({}, At2027({}, "1.9"), threads);
        ASSERT_TRUE(table.breakEven.has_value());
        const BreakEven& even = *table.breakEven;
        EXPECT_FALSE(even.error.has_value());
        EXPECT_EQ(even.fixedTotal, 41097595);
        EXPECT_EQ(even.thousandths, 1480);
        EXPECT_EQ(even.rate, "1.980");
        EXPECT_EQ(even.total, 41100211);
    }
    // One thousandth less does not make the fixed rate the cheaper.
    const StressTable below = TableOf({}, At2027({"1.479"}));
    EXPECT_EQ(below.rows[1].summary.totalPaid, 41094143);
}

TEST(BreakEven, ZeroNoneAndTheFixedPlansOwnError)
{
    // A fixed rate below the scenario's costs no more even if rates stay.
    const BreakEven zero = *TableOf({}, At2027({}, "0.4")).breakEven;
    EXPECT_EQ(zero.thousandths, 0);
    EXPECT_EQ(zero.rate, "0.500");
    EXPECT_EQ(zero.total, 32708210);
    // Not even a rise of 20 % makes 30 % the cheaper.
    const BreakEven none = *TableOf({}, At2027({}, "30")).breakEven;
    EXPECT_FALSE(none.thousandths.has_value());
    EXPECT_FALSE(none.error.has_value());
    // The fixed plan keeps the prepayments alone.
    const ScenarioInput prepaid{{{Kind::Prepayment, 2030, 3, "5000000"}, Change(2029, 3, "3")}};
    const BreakEven kept = *TableOf(prepaid, At2027({}, "1.9")).breakEven;
    const ScheduleSummary fixedPlan = Summarize(MakeScenario(RepaymentMethod::LevelPayment, TermsOf(Loan("1.9")),
                                                             {{{Kind::Prepayment, 2030, 3, "5000000"}}}));
    EXPECT_EQ(kept.fixedTotal, fixedPlan.totalPaid);
    // 0 % with level payments divides by zero.
    const BreakEven failed = *TableOf({}, At2027({}, "0")).breakEven;
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(*failed.error, "固定金利 0 %: 0 による浮動小数点数除算");
}

}  // namespace
}  // namespace hensai
