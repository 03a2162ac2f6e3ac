// Prepayments and rate changes: where they apply, what they change, and what
// the summary and the yearly table make of them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/number/extended.h"
#include "calc/schedule/summary.h"

namespace hensai {
namespace {

using Kind = ScheduleEvent::Kind;

// Reads the inputs through ReadInput, as text. The default loan behind most expected numbers is
// 10,000,000 over 120 monthly payments from 2005/9 to 2015/8, so 2006/8 is row 12 with 108 rows
// after it.
LoanTerms Terms(LoanInputs inputs = {})
{
    LoanTerms terms;
    ReadInput(inputs, terms);
    return terms;
}

// The amount is text, so a test can also pass one that has to be refused. Shortening the term is
// the default mode.
EventInput Prepay(std::int32_t year, std::int32_t month, std::string amount,
                  PrepaymentMode mode = PrepaymentMode::Shorten)
{
    return {Kind::Prepayment, year, month, std::move(amount), mode};
}

EventInput RateChange(std::int32_t year, std::int32_t month, std::string rate)
{
    return {Kind::RateChange, year, month, std::move(rate)};
}

// The rows and outcomes of one full run. An outcome's event pointer leads into the stepper's own
// list, so it may be followed only while that stepper lives; tests that pass a temporary to RunAll
// read just the plain values.
struct Rows {
    std::vector<ListingRow> rows;
    std::vector<EventOutcome> events;
};

// Runs the schedule to its end, then adds the events the run did not reach. Every test thus sees
// one outcome per event it gave, applied or not.
Rows RunAll(const ScheduleStepper& stepper)
{
    Rows run;
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; },
        [&](const ListingRow& row) { run.rows.push_back(row); },
        [&](const EventOutcome& outcome) { run.events.push_back(outcome); });
    // Takes up from the state the run stopped in, so it has to come after the rows; Next returns
    // null when no event remains.
    EventsLeft left(stepper, state);
    while (const EventOutcome* outcome = left.Next())
        run.events.push_back(*outcome);
    return run;
}

// Reads the events against the same terms the stepper is made from, because their dates are looked
// up among that loan's rows.
ScheduleStepper Stepper(RepaymentMethod method, const std::vector<EventInput>& inputs, LoanInputs loan = {})
{
    const LoanTerms terms = Terms(loan);
    return MakeStepper(method, terms, ReadEvents(inputs, terms));
}

// Follows one prepayment of 1,000,000 after row 12 in both modes, against the plain schedule.
// Shortening saves more interest, 222,876 against 111,676, because the principal is repaid sooner.
TEST(Events, TheWorkedCheck)
{
    const ScheduleSummary plain = Summarize(Stepper(RepaymentMethod::LevelPayment, {}));
    EXPECT_EQ(plain.rows, 120);
    EXPECT_EQ(plain.firstPayment, 93702);
    EXPECT_EQ(plain.interestPaid, 1242025);
    EXPECT_EQ(plain.totalPaid, 11242025);

    // 期間短縮型
    const ScheduleStepper shorten = Stepper(RepaymentMethod::LevelPayment, {Prepay(2006, 8, "1000000")});
    const Rows run = RunAll(shorten);
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_TRUE(run.events[0].applied);
    // 9,103,350 stands after row 12, less the 1,000,000.
    EXPECT_EQ(run.events[0].balance, 8103350);
    // 12 rows made and 95 to come, 13 fewer than the plain 120.
    EXPECT_EQ(run.events[0].last, 107);
    // The balance is spread anew over the 95 rows, so the payment moves slightly from 93,702; the
    // Keep mode, tested further down, leaves it alone.
    EXPECT_EQ(run.events[0].payment, 93652);
    ASSERT_EQ(run.rows.size(), 107u);
    // Row 107 is 106 months after 2005/9, which is 2014/7.
    EXPECT_EQ(run.rows.back().year, 2014);
    EXPECT_EQ(run.rows.back().month, 7);
    // The last row clears whatever whole-yen rounding has left, here 8 yen more than the regular
    // payment.
    EXPECT_EQ(run.rows.back().payment, 93660);
    EXPECT_EQ(run.rows.back().balance, 0);
    const ScheduleSummary shorter = Summarize(shorten);
    EXPECT_EQ(shorter.interestPaid, 1019149);
    // The total includes the prepayment itself: 10,000,000 of principal plus 1,019,149 of
    // interest.
    EXPECT_EQ(shorter.totalPaid, 11019149);
    EXPECT_EQ(shorter.prepaid, 1000000);
    // This is the regular payment in force at the end, not the 93,660 of the last row.
    EXPECT_EQ(shorter.finalPayment, 93652);
    EXPECT_EQ(plain.interestPaid - shorter.interestPaid, 222876);
    EXPECT_EQ(plain.rows - shorter.rows, 13);

    // 返済額軽減型
    const ScheduleStepper reduce =
        Stepper(RepaymentMethod::LevelPayment, {Prepay(2006, 8, "1000000", PrepaymentMode::Reduce)});
    const Rows reduced = RunAll(reduce);
    ASSERT_EQ(reduced.rows.size(), 120u);
    // The same 8,103,350, now spread over all 108 remaining rows, so the payment falls and the
    // term stays.
    EXPECT_EQ(reduced.events[0].payment, 83409);
    EXPECT_EQ(reduced.rows.back().payment, 83385);
    EXPECT_EQ(reduced.rows.back().balance, 0);
    EXPECT_EQ(plain.interestPaid - Summarize(reduce).interestPaid, 111676);
}

TEST(Events, APrepaymentOfTheWholeBalanceEndsTheSchedule)
{
    for (const RepaymentMethod method : {RepaymentMethod::LevelPayment, RepaymentMethod::EqualPrincipal}) {
        // An amount far above the loan is cut to what is owed instead of being refused. Both
        // events fall after row 12, and the prepayment is given first.
        const Rows run = RunAll(Stepper(method, {Prepay(2006, 8, "2000000000"), RateChange(2006, 8, "3")}));
        ASSERT_EQ(run.rows.size(), 12u);
        ASSERT_EQ(run.events.size(), 2u);
        EXPECT_TRUE(run.events[0].applied);
        // Only the balance is taken, not the amount given.
        EXPECT_EQ(run.events[0].repaid, run.rows.back().balance);
        EXPECT_EQ(run.events[0].balance, 0);
        EXPECT_EQ(run.events[0].last, 12);
        // The rate change after it finds the schedule ended.
        EXPECT_FALSE(run.events[1].applied);
    }
}

TEST(Events, EqualPrincipalModes)
{
    // Portion 83,333; 9,000,004 left after row 12, 8,000,004 after the prepayment.
    const Rows shorten = RunAll(Stepper(RepaymentMethod::EqualPrincipal, {Prepay(2006, 8, "1000000")}));
    // 96 whole portions and a remainder of 36.
    EXPECT_EQ(shorten.events[0].last, 12 + 97);
    // 96 × 83,333 = 7,999,968 of the 8,000,004 leaves 36, which needs a 97th row of its own.
    EXPECT_EQ(shorten.rows.size(), 109u);
    EXPECT_EQ(shorten.rows.back().principal, 36);
    EXPECT_EQ(shorten.rows.back().balance, 0);

    const Rows reduce =
        RunAll(Stepper(RepaymentMethod::EqualPrincipal, {Prepay(2006, 8, "1000000", PrepaymentMode::Reduce)}));
    EXPECT_EQ(reduce.events[0].payment, 74074);  // Int(8,000,004 / 108)
    EXPECT_EQ(reduce.rows.size(), 120u);
    // Index 12 is row 13, the first one after the event.
    EXPECT_EQ(reduce.rows[12].principal, 74074);
    // 108 × 74,074 falls 12 yen short of the balance, and the last row has to take those as well.
    EXPECT_EQ(reduce.rows.back().balance, 0);
}

TEST(Events, RateChanges)
{
    // Level: the payment is spread anew over the rows left at the new rate.
    const Rows level = RunAll(Stepper(RepaymentMethod::LevelPayment, {RateChange(2006, 8, "3")}));
    const double balance = level.rows[11].balance;
    // The expected payment is worked through the same extended-precision steps, 3 / 100 and then /
    // 12, each stored in turn. Plain double arithmetic could differ in the last bits and move the
    // whole-yen result.
    EXPECT_EQ(level.events[0].payment, LevelPaymentFor(balance, 108, Store(Div(Store(Div(3, 100)), 12))));
    EXPECT_EQ(level.rows[12].payment, level.events[0].payment);
    // 0.0025 is one month of 3 %. The level method cuts interest to whole yen, while the
    // equal-principal method below keeps the fraction.
    EXPECT_EQ(level.rows[12].interest, std::trunc(balance * 0.0025));
    EXPECT_EQ(level.rows.size(), 120u);
    EXPECT_EQ(level.rows.back().balance, 0);

    // Equal principal: the portion stays, the interest follows the new rate.
    const Rows equal = RunAll(Stepper(RepaymentMethod::EqualPrincipal, {RateChange(2006, 8, "3")}));
    EXPECT_EQ(equal.rows[12].principal, 83333);
    // The interest is not cut here, so the comparison allows for the last bits of a double.
    EXPECT_DOUBLE_EQ(equal.rows[12].interest, equal.rows[11].balance * 0.0025);
}

TEST(Events, TwoEventsAfterOneRowApplyInTheOrderGiven)
{
    // The outcomes point into the stepper's events: it stays.
    const ScheduleStepper stepper = Stepper(RepaymentMethod::LevelPayment, {RateChange(2010, 1, "1"),
                                            Prepay(2006, 8, "500000"), Prepay(2006, 8, "300000")});
    const Rows run = RunAll(stepper);
    // The rate change of 2010 was given first but comes out third: events run by row, and the
    // order given decides only between events after the same row.
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_EQ(run.events[0].repaid, 500000);
    EXPECT_EQ(run.events[1].repaid, 300000);
    // The second prepayment works on the balance the first one left, so together they take
    // 800,000.
    EXPECT_EQ(run.events[1].balance, run.rows[11].balance - 800000);
    // Follows the pointer into the stepper's events, which is why the stepper has a name here.
    EXPECT_EQ(run.events[2].event->kind, Kind::RateChange);
    EXPECT_EQ(run.rows.back().balance, 0);
}

TEST(Events, AnEventAfterTheShortenedEndIsSkipped)
{
    const Rows run = RunAll(Stepper(RepaymentMethod::LevelPayment, {Prepay(2006, 8, "5000000"), Prepay(2015, 1, "1")}));
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_TRUE(run.events[0].applied);
    // 2015/1 is row 113 of the plain schedule, so its date is accepted when read; the earlier
    // prepayment ends the loan before that row is reached.
    EXPECT_LT(run.events[0].last, 113);
    EXPECT_FALSE(run.events[1].applied);
    const ScheduleSummary summary = Summarize(Stepper(RepaymentMethod::LevelPayment,
                                                      {Prepay(2006, 8, "5000000"), Prepay(2015, 1, "1")}));
    // The summary has to report the skipped event with its date, not drop it silently.
    ASSERT_EQ(summary.skipped.Count(), 1);
    EXPECT_EQ(summary.skipped.First(1)[0].date, (YearMonth{2015, 1}));
    // At the last row itself, nothing is left to change.
    EXPECT_FALSE(RunAll(Stepper(RepaymentMethod::EqualPrincipal, {Prepay(2015, 8, "1")})).events[0].applied);
}

// Bad events are refused when read, before a stepper exists. The dates tested are the month before
// the first payment, the month after the last, and a month 13.
TEST(Events, EventsAreRefusedBeforeTheFirstRow)
{
    const LoanTerms terms = Terms();
    struct Case {
        std::vector<EventInput> inputs;
        std::string message;
    };
    const Case cases[] = {
        {{Prepay(2005, 8, "1")}, "繰上返済 2005/8: この年月の返済はありません"},
        {{Prepay(2015, 9, "1")}, "繰上返済 2015/9: この年月の返済はありません"},
        {{RateChange(2010, 13, "3")}, "金利変更 2010/13: この年月の返済はありません"},
        {{Prepay(2010, 1, "0")}, "繰上返済 2010/1 の金額 0 は 1 円以上ではありません"},
        {{Prepay(2010, 1, "-5")}, "繰上返済 2010/1 の金額 -5 は 1 円以上ではありません"},
        {{Prepay(2010, 1, "1e6")}, "繰上返済 2010/1 の金額 '1e6' は整数ではありません"},
        {{RateChange(2010, 1, "3%")}, "金利変更 2010/1 の利率 '3%' は浮動小数点数ではありません"},
        // Texts are read first, in the order given, then dates looked up.
        {{Prepay(1999, 1, "1"), RateChange(2010, 1, "x")}, "金利変更 2010/1 の利率 'x' は浮動小数点数ではありません"},
    };
    for (const Case& c : cases) {
        try {
            // The result is not needed; a return without an exception leads to the failure on the
            // next line.
            ReadEvents(c.inputs, terms);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(Events, DatesAreFoundAsTheDateStepRuns)
{
    // Every date of a schedule's rows maps back to its row, from odd first months too.
    for (const bool twiceYearly : {false, true}) {
        // First months below 1 and above 12 are included, because a lookup that first tidied the
        // month could disagree with the date step that produces the rows.
        for (const std::int32_t firstMonth : {-13, -3, 0, 1, 6, 7, 11, 12, 13, 25}) {
            LoanTerms terms = Terms();
            // The fields are set directly on the terms, past ReadInput, so the lookup is tested on
            // these values whatever the reader would accept.
            terms.Kaisuu = 60;
            terms.SyokaiTsuki = firstMonth;
            terms.KubunKaisuu = twiceYearly ? 2 : 12;
            // Starts from the first month exactly as given, then walks with NextPaymentMonth;
            // RowOfDate has to give back the row number at each step.
            YearMonth date{terms.SyokaiNen, firstMonth};
            for (std::int64_t row = 1; row <= 60; ++row) {
                EXPECT_EQ(RowOfDate(terms, date.year, date.month), row)
                    << twiceYearly << " from " << firstMonth << " row " << row;
                date = NextPaymentMonth(date.year, date.month, terms.KubunKaisuu);
            }
            // After the loop the date is that of row 61, one past the 60 payments, so no row may
            // be found.
            EXPECT_EQ(RowOfDate(terms, date.year, date.month), std::nullopt);
            EXPECT_EQ(RowOfDate(terms, terms.SyokaiNen - 1, 1), std::nullopt);
        }
    }
}

// Checks what has to hold for any mix of events: all principal is accounted for, nothing is owed
// at the end, and the summary agrees with the rows.
TEST(Events, InvariantsHoldOverRandomScenarios)
{
    // The fixed seed repeats the same scenarios with a given standard library. The distributions
    // are not specified bit for bit, so another library may draw different ones.
    std::mt19937 random(2026);
    for (int i = 0; i < 300; ++i) {
        LoanInputs loan;
        loan.Gankin = std::to_string(std::uniform_int_distribution<int>(100000, 100000000)(random));
        loan.Kaisuu = std::to_string(std::uniform_int_distribution<int>(2, 420)(random));
        // Rates from 0.1 to 8.0 in steps of 0.1; zero is not drawn.
        loan.Riritsu = std::to_string(std::uniform_int_distribution<int>(1, 80)(random) / 10.0);
        loan.Kubun = random() % 4 == 0 ? RepaymentInterval::TwiceYearly : RepaymentInterval::Monthly;
        const LoanTerms terms = Terms(loan);
        std::vector<EventInput> inputs;
        YearMonth date{terms.SyokaiNen, terms.SyokaiTsuki};
        for (int row = 1; row <= terms.Kaisuu; ++row) {
            // About one row in forty gets an event: a third are rate changes between 0.1 and 6.0,
            // the rest prepayments of 1 to 5,000,000 split between the two modes.
            if (random() % 40 == 0) {
                if (random() % 3 == 0)
                    inputs.push_back(RateChange(date.year, date.month, std::to_string(random() % 60 / 10.0 + 0.1)));
                else
                    inputs.push_back(Prepay(date.year, date.month, std::to_string(random() % 5000000 + 1),
                                            random() % 2 ? PrepaymentMode::Shorten : PrepaymentMode::Reduce));
            }
            // Steps as the schedule does, so each event's date belongs to a row of the plain
            // schedule, though a shortened one may end before it.
            date = NextPaymentMonth(date.year, date.month, terms.KubunKaisuu);
        }
        for (const RepaymentMethod method : {RepaymentMethod::LevelPayment, RepaymentMethod::EqualPrincipal}) {
            SCOPED_TRACE(::testing::Message() << "scenario " << i << " method " << int(method));
            const ScheduleStepper stepper = MakeStepper(method, terms, ReadEvents(inputs, terms));
            const Rows run = RunAll(stepper);
            // An assertion rather than an expectation, because rows.back() below needs at least
            // one row.
            ASSERT_FALSE(run.rows.empty());
            double principal = 0;
            double prepaid = 0;
            for (const ListingRow& row : run.rows)
                principal += row.principal;
            for (const EventOutcome& outcome : run.events)
                prepaid += outcome.repaid;
            // Exact equality is right here: principal and prepayments are whole yen, and sums of
            // this size are held exactly in a double.
            EXPECT_EQ(principal + prepaid, terms.Gankin);
            // What is left after the last row and the events applied after it.
            double left = run.rows.back().balance;
            // A prepayment after the final row may be what clears the loan. The balance of the
            // last applied outcome then replaces the row's own, which can still be above 0.
            for (const EventOutcome& outcome : run.events)
                if (outcome.applied && outcome.event->afterRow == run.rows.back().number)
                    left = outcome.balance;
            EXPECT_EQ(left, 0);
            const ScheduleSummary summary = Summarize(stepper);
            // Level interest is whole yen, so the totals match exactly. Equal-principal interest
            // carries fractions whose sum can differ in the last bits, hence the relative
            // tolerance.
            if (method == RepaymentMethod::LevelPayment)
                EXPECT_EQ(summary.totalPaid, terms.Gankin + summary.interestPaid);
            else
                EXPECT_NEAR(summary.totalPaid, terms.Gankin + summary.interestPaid, 1e-6 * summary.totalPaid);
            EXPECT_EQ(summary.rows, static_cast<std::int64_t>(run.rows.size()));
        }
    }
}

// In Keep mode the prepayment pays the principal of the next rows in order, as many whole rows as
// the amount covers, and drops them. What does not fill another row is not taken.
TEST(Events, KeepingThePaymentDropsTheRowsTheMoneyCovers)
{
    struct Case {
        const char* name;
        RepaymentMethod method;
        const char* amount;
        bool applied;
        // The part really taken, which may be less than the amount given.
        double prepaid;
        std::int64_t dropped;
        double balance;
        std::int64_t last;
        // A 0 here or in interestSaved means that the case does not check the value.
        double lastPayment;  // level only
        double interestSaved;
    };
    // Default terms, after row 12 (2006/8), the balance 9,103,350 before it.
    const Case cases[] = {
        {"the worked check", RepaymentMethod::LevelPayment, "1000000", true, 995679, 13, 8107671, 107, 93710, 222447},
        {"equal principal", RepaymentMethod::EqualPrincipal, "1000000", true, 999996, 12, 8000008, 108, 0, 0},
        {"below the next row's principal", RepaymentMethod::LevelPayment, "75684", false, 0, 0, 0, 120, 0, 0},
        {"the next row's principal exactly", RepaymentMethod::LevelPayment, "75685", true, 75685, 1, 9027665, 119, 93710,
         0},
        {"all but the last row", RepaymentMethod::LevelPayment, "9103349", true, 9009825, 107, 93525, 13, 93710, 0},
        {"the whole balance", RepaymentMethod::LevelPayment, "9103350", true, 9103350, 108, 0, 12, 0, 0},
        {"equal principal, the whole balance", RepaymentMethod::EqualPrincipal, "99999999", true, 9000004, 108, 0, 12, 0,
         0},
    };
    const ScheduleSummary plainLevel = Summarize(Stepper(RepaymentMethod::LevelPayment, {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleStepper stepper = Stepper(c.method, {Prepay(2006, 8, c.amount, PrepaymentMode::Keep)});
        const Rows run = RunAll(stepper);
        ASSERT_EQ(run.events.size(), 1u);
        const EventOutcome& event = run.events[0];
        EXPECT_EQ(event.applied, c.applied);
        const ScheduleSummary summary = Summarize(stepper);
        EXPECT_EQ(static_cast<std::int64_t>(run.rows.size()), c.last);
        // A skipped prepayment has to carry its reason both in the outcome and in the summary; the
        // figures after this do not apply to it.
        if (!c.applied) {
            EXPECT_EQ(event.skipReason, SkipReason::BelowNextPrincipal);
            ASSERT_EQ(summary.skipped.Count(), 1);
            EXPECT_EQ(summary.skipped.First(1)[0].reason, SkipReason::BelowNextPrincipal);
            continue;
        }
        EXPECT_EQ(event.repaid, c.prepaid);
        EXPECT_EQ(event.rowsDropped, c.dropped);
        EXPECT_EQ(event.balance, c.balance);
        EXPECT_EQ(event.last, c.last);
        EXPECT_EQ(summary.prepaid, c.prepaid);
        // Where the schedule ends at row 12 itself there is no further payment to compare.
        if (c.method == RepaymentMethod::LevelPayment && c.last > 12) {
            // The payment stays.
            EXPECT_EQ(event.payment, 93702);
            EXPECT_EQ(summary.finalPayment, 93702);
        }
        if (c.lastPayment > 0) {
            EXPECT_EQ(run.rows.back().payment, c.lastPayment);
        }
        // The difference is taken with the schedule's own arithmetic and then stored, so it is
        // rounded as the code under test rounds.
        if (c.interestSaved > 0) {
            EXPECT_EQ(Store(Sub(plainLevel.interestPaid, summary.interestPaid)), c.interestSaved);
        }
        // Ended by the prepayment itself, or by its last row.
        EXPECT_EQ(c.last == 12 ? event.balance : run.rows.back().balance, 0);
    }
}

TEST(Events, KeepingThePaymentLeavesTheRowsAfterAsTheyStood)
{
    // Rows k + 1 … after the event are rows k + j + 1 … of the schedule
    // without it, renumbered: the same amounts.
    std::mt19937 random(31);
    for (int i = 0; i < 200; ++i) {
        LoanInputs loan;
        loan.Gankin = std::to_string(std::uniform_int_distribution<int>(100000, 100000000)(random));
        // At least 3 payments, so there is room for an event with a row before it and one after.
        loan.Kaisuu = std::to_string(std::uniform_int_distribution<int>(3, 420)(random));
        loan.Riritsu = std::to_string(std::uniform_int_distribution<int>(1, 80)(random) / 10.0);
        loan.Kubun = random() % 4 == 0 ? RepaymentInterval::TwiceYearly : RepaymentInterval::Monthly;
        const LoanTerms terms = Terms(loan);
        // The event falls before the last row, so at least one row is left for the prepayment to
        // work on.
        const std::int64_t k = std::uniform_int_distribution<std::int64_t>(1, terms.Kaisuu - 1)(random);
        const YearMonth date = DateOfRow(terms, k);
        // The range runs from 1 yen to 100,000,000, so it takes in amounts too small for one row
        // as well as amounts above the whole balance.
        const std::string amount = std::to_string(std::uniform_int_distribution<int>(1, 100000000)(random));
        for (const RepaymentMethod method : {RepaymentMethod::LevelPayment, RepaymentMethod::EqualPrincipal}) {
            SCOPED_TRACE(::testing::Message() << "scenario " << i << " method " << int(method) << " after " << k
                                              << " " << amount);
            const Rows plain = RunAll(Stepper(method, {}, loan));
            const Rows kept = RunAll(Stepper(method, {Prepay(date.year, date.month, amount, PrepaymentMode::Keep)}, loan));
            ASSERT_EQ(kept.events.size(), 1u);
            const EventOutcome& event = kept.events[0];
            // A skipped event drops nothing, and the comparison below then demands the plain
            // schedule unchanged.
            const std::int64_t dropped = event.applied ? event.rowsDropped : 0;
            // With the whole balance repaid there are no later rows to compare; the schedule has
            // to stop at row k.
            if (event.applied && event.balance == 0) {
                EXPECT_EQ(static_cast<std::int64_t>(kept.rows.size()), k);
                continue;
            }
            // An assertion, since the loops below index both lists on the strength of this sum.
            ASSERT_EQ(kept.rows.size() + static_cast<std::size_t>(dropped), plain.rows.size());
            double dropped_principal = 0;
            for (std::int64_t t = k + 1; t <= k + dropped; ++t)
                dropped_principal += plain.rows[static_cast<std::size_t>(t - 1)].principal;
            // The amount taken is exactly the principal of the dropped rows k + 1 to k + dropped,
            // and the next check keeps it within the amount given.
            EXPECT_EQ(event.applied ? event.repaid : 0, dropped_principal);
            EXPECT_LE(dropped_principal, std::stod(amount));
            // Index k is row k + 1, the first after the event; its counterpart in the plain run
            // lies dropped places further on. If row 5 has the event and 3 rows go, new row 6 has
            // to equal old row 9.
            for (std::size_t t = static_cast<std::size_t>(k); t < kept.rows.size(); ++t) {
                const ListingRow& now = kept.rows[t];
                const ListingRow& before = plain.rows[t + static_cast<std::size_t>(dropped)];
                // Stops at the first row that differs, because each row follows from the balance
                // before it and the later ones would differ too.
                ASSERT_EQ(now.payment, before.payment) << "row " << t + 1;
                ASSERT_EQ(now.interest, before.interest) << "row " << t + 1;
                ASSERT_EQ(now.principal, before.principal) << "row " << t + 1;
                ASSERT_EQ(now.balance, before.balance) << "row " << t + 1;
            }
        }
    }
}

TEST(Events, TheYearlyTableAddsUpToTheSummary)
{
    const ScheduleStepper stepper = Stepper(RepaymentMethod::LevelPayment, {Prepay(2006, 8, "1000000")});
    std::vector<YearRecord> years;
    ForEachYear(stepper, [&](const YearRecord& year) { years.push_back(year); });
    // The shortened schedule runs from 2005/9 to 2014/7, so the first and last years are partial
    // but still count.
    ASSERT_EQ(years.size(), 10u);  // 2005 to 2014
    EXPECT_EQ(years.front().year, 2005);
    // Index 1 is 2006, the year of the prepayment.
    EXPECT_EQ(years[1].prepaid, 1000000);
    EXPECT_EQ(years.back().balance, 0);
    double paid = 0;
    double interest = 0;
    for (const YearRecord& year : years) {
        paid += year.paid;
        interest += year.interest;
    }
    const ScheduleSummary summary = Summarize(stepper);
    // Level amounts are whole yen, so the yearly sums match exactly. The paid column includes the
    // prepayment, as totalPaid does.
    EXPECT_EQ(paid, summary.totalPaid);
    EXPECT_EQ(interest, summary.interestPaid);
}

}  // namespace
}  // namespace hensai
