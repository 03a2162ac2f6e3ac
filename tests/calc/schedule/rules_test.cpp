// 5年ルール・125%ルール: the worked check, reviews capped and not, a rate
// that falls under a kept payment, twice-yearly reviews, prepayments under
// unpaid interest, and nothing changed until a rate change applies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::SameRow;
using testing::TermsOf;

using Kind = ScheduleEvent::Kind;

struct Outcome {
    std::map<std::int32_t, ListingRow> rows;
    std::map<std::int32_t, double> unpaid;  // after each row where it shows
    // Each outcome with its event's kind and afterRow: a review's event lives only in its callback.
    std::vector<EventOutcome> outcomes;
    std::vector<Kind> kinds;
    std::vector<ScheduleEvent> reviews;
    std::vector<EventOutcome> Of(Kind kind) const
    {
        std::vector<EventOutcome> found;
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            if (kinds[i] == kind)
                found.push_back(outcomes[i]);
        return found;
    }
    ScheduleSummary summary;
};

LoanInputs Loan(const char* principal, const char* rate, const char* payments)
{
    LoanInputs inputs;
    inputs.Gankin = principal;
    inputs.Riritsu = rate;
    inputs.Kaisuu = payments;
    return inputs;
}

ScheduleStepper Scenario(const LoanInputs& inputs, std::vector<EventInput> events, bool rules = true)
{
    return MakeScenario(RepaymentMethod::LevelPayment, TermsOf(inputs), {std::move(events), std::nullopt, rules});
}

Outcome RunOf(const ScheduleStepper& stepper)
{
    Outcome run;
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; },
        [&](const auto& row) {
            run.rows[row.number] = row;
            if constexpr (requires { row.unpaidShown; }) {
                if (row.unpaidShown)
                    run.unpaid[row.number] = row.unpaid;
            }
        },
        [&](const EventOutcome& outcome) {
            run.outcomes.push_back(outcome);
            run.kinds.push_back(outcome.event->kind);
            if (outcome.event->kind == Kind::Review)
                run.reviews.push_back(*outcome.event);
        });
    EventsLeft left(stepper, state);
    while (const EventOutcome* outcome = left.Next()) {
        run.outcomes.push_back(*outcome);
        run.kinds.push_back(outcome->event->kind);
    }
    run.summary = Summarize(stepper);
    return run;
}

TEST(Rules, TheWorkedCheck)
{
    const Outcome run = RunOf(Scenario(Loan("30000000", "0.5", "420"), {{Kind::RateChange, 2006, 8, "5"}}));
    EXPECT_EQ(run.rows.at(1).number, 1);
    EXPECT_EQ(run.rows.at(2).payment, 77875);
    // Row 13: the interest due is more than P: all of P pays interest.
    EXPECT_EQ(run.rows.at(13).payment, 77875);
    EXPECT_EQ(run.rows.at(13).interest, 77875);
    EXPECT_EQ(run.rows.at(13).principal, 0);
    EXPECT_EQ(run.unpaid.at(13), 43848);
    EXPECT_EQ(run.unpaid.at(60), 2104704);
    ASSERT_EQ(run.reviews.size(), 6u);
    const std::vector<EventOutcome> reviews = run.Of(Kind::Review);
    EXPECT_EQ(reviews[0].computed, 156825);
    EXPECT_EQ(reviews[0].payment, 97343);
    EXPECT_TRUE(reviews[0].capped);
    EXPECT_EQ(run.reviews[0].afterRow, 60);
    EXPECT_EQ(run.reviews[0].date, (YearMonth{2010, 8}));
    EXPECT_EQ(reviews[1].computed, 170780);
    EXPECT_EQ(reviews[1].payment, 121678);
    EXPECT_EQ(run.reviews[5].afterRow, 360);
    EXPECT_EQ(reviews[5].payment, 297063);
    EXPECT_EQ(run.rows.at(420).payment, 3305253);
    EXPECT_EQ(run.rows.at(420).balance, 0);
    EXPECT_EQ(run.summary.totalPaid, 73436465);
    EXPECT_EQ(run.summary.interestPaid, 43436465);
    ASSERT_TRUE(run.summary.rules);
    EXPECT_EQ(run.summary.rules->unpaidMax, 3570204);
    EXPECT_EQ(run.summary.rules->reviews, 6);
    EXPECT_EQ(run.summary.lastRowPayment, 3305253);
}

TEST(Rules, AReviewNotHeldToItsCapSetsTheComputedPayment)
{
    // A small rise: the computed payment is within a quarter of P.
    const Outcome run = RunOf(Scenario(Loan("10000000", "2", "240"), {{Kind::RateChange, 2006, 8, "2.5"}}));
    ASSERT_FALSE(run.reviews.empty());
    const EventOutcome first = run.Of(Kind::Review).front();
    EXPECT_FALSE(first.capped);
    EXPECT_EQ(first.payment, first.computed);
    EXPECT_LE(first.computed, first.cap);
    // Not capped and the rate unchanged since: no more reviews.
    EXPECT_EQ(run.summary.rules->reviews, 1);
    EXPECT_TRUE(run.unpaid.empty());  // the payment always covered the interest
    EXPECT_EQ(run.rows.rbegin()->second.balance, 0);
}

TEST(Rules, ARateThatFallsUnderAKeptPaymentEndsTheLoanEarly)
{
    // 15 % to 0.1 % with twenty payments left, before any review can lower P.
    const Outcome run = RunOf(Scenario(Loan("10000000", "15", "120"), {{Kind::RateChange, 2013, 12, "0.1"},
                                                                  {Kind::Prepayment, 2015, 7, "1000"}}));
    const ListingRow& last = run.rows.rbegin()->second;
    EXPECT_EQ(last.number, 118);
    EXPECT_EQ(last.balance, 0);
    EXPECT_EQ(run.summary.rows, last.number);
    // The prepayment after the end is skipped.
    EXPECT_FALSE(run.outcomes.back().applied);
    // The settling row pays what was owed, no more than P.
    EXPECT_LE(last.payment, run.rows.at(100).payment);
}

TEST(Rules, TwiceYearlyReviewsFallEveryTenRows)
{
    LoanInputs inputs = Loan("30000000", "0.5", "70");
    inputs.Kubun = RepaymentInterval::TwiceYearly;
    inputs.SyokaiNen = "2006";
    inputs.SyokaiTsuki = "2";
    const Outcome run = RunOf(Scenario(inputs, {{Kind::RateChange, 2006, 8, "6"}}));
    ASSERT_GE(run.reviews.size(), 3u);
    for (std::size_t i = 0; i < run.reviews.size(); ++i)
        EXPECT_EQ(run.reviews[i].afterRow, 10 * static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(run.reviews[0].date, (YearMonth{2010, 8}));
}

TEST(Rules, TheSummaryCountsEveryReviewAndKeepsTheFirstPayments)
{
    // A rise every year keeps the reviews coming; 10,000 yen over 20,000
    // payments pays 0 a row, which every review holds to its cap of 0.
    struct Case {
        const char* principal;
        const char* rate;
        const char* payments;
        EventInput rise;
        std::int64_t reviews;
    };
    EventInput everyYear{Kind::RatePath, 2006, 8, "0.1"};
    everyYear.every = "12";
    everyYear.count = "80";
    const Case cases[] = {
        {"30000000", "0.5", "600", everyYear, 9},
        {"30000000", "0.5", "660", everyYear, 10},
        {"30000000", "0.5", "720", everyYear, 11},
        {"30000000", "0.5", "900", everyYear, 14},
        {"10000", "0.0001", "20000", {Kind::RateChange, 2005, 10, "1"}, 333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payments);
        const Outcome run = RunOf(Scenario(Loan(c.principal, c.rate, c.payments), {c.rise}));
        const std::vector<EventOutcome> reviews = run.Of(Kind::Review);
        ASSERT_EQ(static_cast<std::int64_t>(reviews.size()), c.reviews);
        ASSERT_TRUE(run.summary.rules);
        EXPECT_EQ(run.summary.rules->reviews, c.reviews);
        std::vector<double> first;
        for (std::size_t i = 0; i < reviews.size() && i < 10; ++i)
            first.push_back(reviews[i].payment);
        EXPECT_EQ(run.summary.rules->reviewPayments, first);
    }
}

TEST(Rules, APrepaymentPaysTheUnpaidInterestFirst)
{
    const Outcome run = RunOf(Scenario(Loan("30000000", "0.5", "420"),
                                   {{Kind::RateChange, 2006, 8, "5"}, {Kind::Prepayment, 2007, 8, "100000"},
                                    {Kind::Prepayment, 2008, 8, "2000000", PrepaymentMode::Reduce}}));
    const std::vector<EventOutcome> prepayments = run.Of(Kind::Prepayment);
    ASSERT_EQ(prepayments.size(), 2u);
    // 100,000 against 12 months of unpaid interest: all to it, the balance unchanged.
    const double before = run.unpaid.at(24);
    EXPECT_GT(before, 100000);
    EXPECT_EQ(prepayments[0].repaid, 100000);
    EXPECT_EQ(prepayments[0].unpaid, before - 100000);
    EXPECT_TRUE(prepayments[0].unpaidShown);
    EXPECT_EQ(prepayments[0].balance, run.rows.at(24).balance);
    // The next pays what is unpaid, then lowers the balance; the payment never rises.
    EXPECT_EQ(prepayments[1].unpaid, 0);
    EXPECT_LT(prepayments[1].balance, run.rows.at(36).balance);
    EXPECT_LE(prepayments[1].payment, 77875);
    EXPECT_EQ(run.rows.rbegin()->second.balance, 0);
}

TEST(Rules, UnpaidInterestAPrepaymentPaysIsInterestPaid)
{
    // Borrowed 2025/1/27, first paid 2025/2/27: 5 % after 2026/8, 1,000,000
    // prepaid after 2027/3, part of it to unpaid interest.
    LoanInputs inputs = Loan("30000000", "0.5", "420");
    inputs.KariireNen = "2025";
    inputs.KariireTsuki = "1";
    inputs.KariireHi = "27";
    inputs.SyokaiNen = "2025";
    inputs.SyokaiTsuki = "2";
    inputs.SyokaiHi = "27";
    for (const PrepaymentMode mode : {PrepaymentMode::Shorten, PrepaymentMode::Reduce}) {
        const Outcome run = RunOf(Scenario(inputs, {{Kind::RateChange, 2026, 8, "5"},
                                                    {Kind::Prepayment, 2027, 3, "1000000", mode}}));
        const EventOutcome prepayment = run.Of(Kind::Prepayment).front();
        EXPECT_TRUE(prepayment.splitByRules);
        EXPECT_GT(prepayment.repaidUnpaid, 0);
        EXPECT_LT(prepayment.repaidUnpaid, 1000000);
        double column = 0;
        for (const auto& [number, row] : run.rows)
            column = Store(Add(column, row.interest));
        EXPECT_EQ(run.summary.interestPaid, Store(Add(column, prepayment.repaidUnpaid)));
        // What was paid is the loan and its interest.
        EXPECT_EQ(Store(Sub(run.summary.totalPaid, run.summary.interestPaid)), 30000000);
        if (mode == PrepaymentMode::Shorten) {
            EXPECT_EQ(run.summary.interestPaid, 38995762);
        }
        // The yearly table counts it in the year it was paid.
        double interestOf2027 = 0;
        ForEachYear(Scenario(inputs, {{Kind::RateChange, 2026, 8, "5"}, {Kind::Prepayment, 2027, 3, "1000000", mode}}),
                    [&](const YearRecord& year) {
                        if (year.year == 2027)
                            interestOf2027 = year.interest;
                    });
        double rowsOf2027 = 0;
        for (const auto& [number, row] : run.rows)
            if (row.year == 2027)
                rowsOf2027 = Store(Add(rowsOf2027, row.interest));
        EXPECT_EQ(interestOf2027, Store(Add(rowsOf2027, prepayment.repaidUnpaid)));
    }
    // Without the rules nothing is split.
    const Outcome plain = RunOf(Scenario(inputs, {{Kind::RateChange, 2026, 8, "5"}, {Kind::Prepayment, 2027, 3, "1000000"}},
                                         false));
    EXPECT_FALSE(plain.Of(Kind::Prepayment).front().splitByRules);
    EXPECT_EQ(Store(Sub(plain.summary.totalPaid, plain.summary.interestPaid)), 30000000);
}

TEST(Rules, AShorteningThatTheKeptPaymentCannotMakeIsNamed)
{
    // At 5 % the kept 77,875 is below the level payment over the rows left:
    // 期間短縮型 keeps every row, and says so; 返済額軽減型 has nothing to say.
    const Outcome kept = RunOf(Scenario(Loan("30000000", "0.5", "420"),
                                        {{Kind::RateChange, 2006, 8, "5"}, {Kind::Prepayment, 2010, 8, "3000000"}}));
    const EventOutcome shorten = kept.Of(Kind::Prepayment).front();
    EXPECT_TRUE(shorten.termKept);
    EXPECT_EQ(shorten.last, 420);
    ASSERT_EQ(kept.summary.termKept.size(), 1u);
    EXPECT_EQ(kept.summary.termKept[0].date, (YearMonth{2010, 8}));
    const Outcome reduced = RunOf(
        Scenario(Loan("30000000", "0.5", "420"),
                 {{Kind::RateChange, 2006, 8, "5"}, {Kind::Prepayment, 2010, 8, "3000000", PrepaymentMode::Reduce}}));
    EXPECT_FALSE(reduced.Of(Kind::Prepayment).front().termKept);
    EXPECT_TRUE(reduced.summary.termKept.empty());
    // A rate that fell leaves room to shorten.
    const Outcome shortened = RunOf(Scenario(Loan("30000000", "5", "420"),
                                             {{Kind::RateChange, 2006, 8, "0.5"}, {Kind::Prepayment, 2010, 8, "3000000"}}));
    EXPECT_FALSE(shortened.Of(Kind::Prepayment).front().termKept);
    EXPECT_LT(shortened.Of(Kind::Prepayment).front().last, 420);
}

TEST(Rules, KeepingThePaymentPaysUnpaidInterestFirst)
{
    // At 5 % the kept payment covers no principal: the money goes to the
    // unpaid interest and drops no row; the rest is not prepaid.
    const Outcome unpaid = RunOf(Scenario(Loan("30000000", "0.5", "420"),
                                          {{Kind::RateChange, 2006, 8, "5"},
                                           {Kind::Prepayment, 2010, 8, "3000000", PrepaymentMode::Keep}}));
    const EventOutcome paid = unpaid.Of(Kind::Prepayment).front();
    const double before = unpaid.unpaid.at(60);
    EXPECT_TRUE(paid.applied);
    EXPECT_EQ(paid.repaid, before);
    EXPECT_EQ(paid.repaidUnpaid, before);
    EXPECT_EQ(paid.rowsDropped, 0);
    EXPECT_EQ(paid.unpaid, 0);
    EXPECT_EQ(paid.balance, unpaid.rows.at(60).balance);
    EXPECT_EQ(Store(Sub(unpaid.summary.totalPaid, unpaid.summary.interestPaid)), 30000000);
    // Nothing unpaid and nothing a row's principal: skipped.
    const Outcome skipped = RunOf(Scenario(Loan("30000000", "0.5", "420"),
                                           {{Kind::RateChange, 2006, 8, "5"},
                                            {Kind::Prepayment, 2006, 9, "1000", PrepaymentMode::Keep}}));
    EXPECT_EQ(skipped.Of(Kind::Prepayment).front().repaid, 1000);  // row 13 left 43,848 unpaid
    // A rate that fell leaves the kept payment principal to drop rows with.
    const Outcome fell = RunOf(Scenario(Loan("30000000", "5", "420"),
                                        {{Kind::RateChange, 2006, 8, "0.5"},
                                         {Kind::Prepayment, 2010, 8, "3000000", PrepaymentMode::Keep}}));
    const EventOutcome dropped = fell.Of(Kind::Prepayment).front();
    EXPECT_GT(dropped.rowsDropped, 0);
    EXPECT_LE(dropped.repaid, 3000000);
    EXPECT_EQ(dropped.repaidUnpaid, 0);
    EXPECT_EQ(dropped.payment, fell.rows.at(60).payment);
    EXPECT_EQ(dropped.last, 420 - dropped.rowsDropped);
    EXPECT_EQ(fell.rows.rbegin()->second.balance, 0);
}

TEST(Rules, NothingChangesUntilARateChangeApplies)
{
    for (const std::vector<EventInput>& events : std::vector<std::vector<EventInput>>{
             {},
             {{Kind::Prepayment, 2006, 8, "1000000"}, {Kind::Prepayment, 2009, 12, "500000", PrepaymentMode::Reduce}},
             // A change the schedule never reaches.
             {{Kind::Prepayment, 2005, 9, "999999999"}, {Kind::RateChange, 2006, 8, "9"}}}) {
        const Outcome plain = RunOf(Scenario(LoanInputs{}, events, false));
        const Outcome rules = RunOf(Scenario(LoanInputs{}, events, true));
        ASSERT_EQ(plain.rows.size(), rules.rows.size());
        for (const auto& [number, row] : plain.rows)
            EXPECT_TRUE(SameRow(row, rules.rows.at(number))) << number;
        EXPECT_TRUE(rules.unpaid.empty());
        EXPECT_FALSE(rules.summary.rules);
        EXPECT_EQ(RateChangeApplies(Scenario(LoanInputs{}, events, true)), false);
    }
    EXPECT_TRUE(RateChangeApplies(Scenario(LoanInputs{}, {{Kind::RateChange, 2006, 8, "9"}})));
}

// Runs take the rows the payment surely covers as the plain schedule's; the
// rules' own steps, a row at a time, must give the same rows, where the
// loan ends early and where the interest outgrows the payment above all.
TEST(Rules, RunsEqualTheRulesStepsARowAtATime)
{
    LoanInputs twiceYearly = Loan("30000000", "0.5", "70");
    twiceYearly.Kubun = RepaymentInterval::TwiceYearly;
    twiceYearly.SyokaiNen = "2006";
    twiceYearly.SyokaiTsuki = "2";
    const struct {
        LoanInputs inputs;
        std::vector<EventInput> events;
    } cases[] = {
        // Ends early under a kept payment.
        {Loan("10000000", "15", "120"), {{Kind::RateChange, 2005, 9, "0.001"}}},
        {Loan("1200", "1", "12"), {{Kind::RateChange, 2005, 10, "0.0001"}}},
        {Loan("10000000", "15", "120"), {{Kind::RateChange, 2013, 12, "0.1"}}},
        // Interest above the payment, then below it again.
        {Loan("30000000", "0.5", "420"), {{Kind::RateChange, 2006, 8, "5"}, {Kind::RateChange, 2012, 1, "0.2"}}},
        // A negative rate: the interest grows as the balance falls.
        {Loan("30000000", "2", "420"), {{Kind::RateChange, 2006, 8, "-1"}}},
        {Loan("30000000", "1", "420"),
         {{Kind::RateChange, 2006, 8, "3"},
          {Kind::Prepayment, 2008, 1, "2500000"},
          {Kind::Prepayment, 2015, 3, "4000000", PrepaymentMode::Reduce}}},
        {twiceYearly, {{Kind::RateChange, 2006, 8, "6"}, {Kind::RateChange, 2020, 2, "0.01"}}},
    };
    for (const auto& [inputs, events] : cases) {
        const ScheduleStepper stepper = Scenario(inputs, events);
        const Outcome run = RunOf(stepper);
        const LevelWithRules& rules = std::get<LevelWithRules>(stepper);
        ScheduleState state = Start(stepper);
        std::int64_t rows = 0;
        while (state.next <= state.last) {
            const RulesListingRow row = rules.Row(state);
            ++rows;
            ASSERT_TRUE(run.rows.contains(row.number)) << inputs.Gankin << " row " << row.number;
            EXPECT_TRUE(SameRow(row, run.rows.at(row.number))) << inputs.Gankin << " row " << row.number;
            rules.Advance(state, row);
            if (row.settles)
                break;
            ApplyEvents(rules, state, [](const EventOutcome&) {});
        }
        EXPECT_EQ(static_cast<std::int64_t>(run.rows.size()), rows) << inputs.Gankin;
    }
}

TEST(Rules, AreRefusedWithEqualPrincipalAfterTheEventChecks)
{
    LoanTerms terms;
    ReadInput(LoanInputs{}, terms);
    const auto refusal = [&](std::vector<EventInput> events) {
        try {
            MakeScenario(RepaymentMethod::EqualPrincipal, terms, {std::move(events), std::nullopt, true});
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal({}), "5年ルール・125%ルールは元利均等返済でのみ指定できます");
    EXPECT_EQ(refusal({{Kind::Prepayment, 2030, 1, "5"}}), "繰上返済 2030/1: この年月の返済はありません");
    try {
        MakeScenario(RepaymentMethod::LevelPayment, terms, {{}, BonusInput{"1000000", 6}, true});
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "ボーナス併用払いと5年ルール・125%ルールは同時に指定できません");
    }
}

TEST(DateOfRow, IsTheDateTheRowsStepTo)
{
    for (const RepaymentInterval interval : {RepaymentInterval::Monthly, RepaymentInterval::TwiceYearly}) {
        for (const char* month : {"-7", "0", "1", "5", "6", "7", "11", "12", "13", "20"}) {
            LoanInputs inputs;
            inputs.Kubun = interval;
            inputs.SyokaiTsuki = month;
            inputs.KariireTsuki = "1";
            LoanTerms terms;
            ReadInput(inputs, terms);
            YearMonth date{terms.SyokaiNen, terms.SyokaiTsuki};
            for (std::int64_t row = 1; row <= 40; ++row) {
                ASSERT_EQ(DateOfRow(terms, row), date) << month << " row " << row;
                date = NextPaymentMonth(date.year, date.month, terms.KubunKaisuu);
            }
        }
    }
}

}  // namespace
}  // namespace hensai
