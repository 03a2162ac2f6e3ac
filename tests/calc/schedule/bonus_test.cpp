// ボーナス併用払い: the worked check, a published simulator's figures, the
// refusals and their order, where the bonus rows fall, and what holds for
// any loan.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::SameRow;
using testing::TermsOf;

// Every row of the scenario, by number.
std::map<std::int32_t, ListingRow> Rows(const ScheduleStepper& stepper)
{
    std::map<std::int32_t, ListingRow> rows;
    ScheduleState state = Start(stepper);
    // Rows are keyed by their number, so a repeated number would overwrite the earlier row instead
    // of adding an entry.
    RunRows(stepper, state, RowCount(stepper) + 1, [&](const ListingRow& row) { rows[row.number] = row; });
    return rows;
}

// The event list stays empty because a bonus part beside events is refused. The amount is passed
// as text for MakeScenario to read, and the month may be either one of the pair six months apart:
// 6 and 12 name the same pair.
ScheduleStepper WithBonusPart(RepaymentMethod method, const LoanInputs& inputs, const std::string& amount,
                              std::int32_t month)
{
    return MakeScenario(method, TermsOf(inputs), {{}, BonusInput{amount, month}});
}

// A negative figure means "not checked", which works because no expected figure here is below 0.
struct Expected {
    std::int32_t number;
    double payment, interest, principal, total, balance;
};

// Payment, interest and total may carry fractions of a yen and are rounded before comparing.
// Principal and balance are compared as they are, so a fraction in either fails the test.
void ExpectRow(const ListingRow& row, const Expected& expected)
{
    SCOPED_TRACE(expected.number);
    EXPECT_EQ(row.number, expected.number);
    if (expected.payment >= 0) {
        EXPECT_EQ(std::round(row.payment), expected.payment);
    }
    if (expected.interest >= 0) {
        EXPECT_EQ(std::round(row.interest), expected.interest);
    }
    if (expected.principal >= 0) {
        EXPECT_EQ(row.principal, expected.principal);
    }
    if (expected.total >= 0) {
        EXPECT_EQ(std::round(row.total), expected.total);
    }
    if (expected.balance >= 0) {
        EXPECT_EQ(row.balance, expected.balance);
    }
}

TEST(Bonus, TheWorkedCheckLevel)
{
    const ScheduleStepper stepper = WithBonusPart(RepaymentMethod::LevelPayment, LoanInputs{}, "3000000", 6);
    const BonusPlan& plan = *BonusOf(stepper);
    // The payments run monthly from September 2005, so the first December is row 4. Bonus rows
    // then follow every six rows up to row 118, which makes 20.
    EXPECT_EQ(plan.rows, 20);
    EXPECT_EQ(plan.firstRow, 4);
    const auto rows = Rows(stepper);
    // The first row pays 1,557 less than the regular 65,591 because its interest follows the first
    // period's rule; its principal of 51,737 leaves 9,948,263.
    ExpectRow(rows.at(1), {1, 64034, 12297, 51737, -1, 9948263});
    ExpectRow(rows.at(4), {4, 233662, 36629, 197033, 428878, 9647448});
    ExpectRow(rows.at(120), {120, 65629, 129, -1, 11243505, 0});
    const ScheduleSummary summary = Summarize(stepper);
    EXPECT_EQ(summary.interestPaid, 1243505);
    EXPECT_EQ(summary.bonus->payment, 168738);
    EXPECT_EQ(summary.bonus->monthlyPayment, 65591);
    // The summary gives the regular figures, so this sum of 234,329 differs from the 233,662 of
    // row 4, the first bonus row.
    EXPECT_EQ(summary.bonus->bonusMonthPayment, 65591 + 168738);
}

TEST(Bonus, TheWorkedCheckEqualPrincipal)
{
    const ScheduleStepper stepper = WithBonusPart(RepaymentMethod::EqualPrincipal, LoanInputs{}, "3000000", 12);
    const auto rows = Rows(stepper);
    // The principal is 58,333 of the monthly part plus 150,000 of the bonus part. Three monthly
    // portions were repaid before, so the balance is 10,000,000 - 174,999 - 208,333 = 9,616,668.
    ExpectRow(rows.at(4), {4, 245591, 37258, 208333, 461806, 9616668});
    ExpectRow(rows.at(120), {120, 58489, -1, -1, 11200369, 0});
    const ScheduleSummary summary = Summarize(stepper);
    // Interest keeps its fractions under this method, hence a tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(summary.interestPaid, 1200369.29375, 1e-6);
    EXPECT_EQ(summary.bonus->payment, 150000);  // the bonus part's portion
    EXPECT_EQ(std::round(*summary.bonus->monthlyPayment), 72187);
    EXPECT_EQ(std::round(*summary.bonus->bonusMonthPayment), 245591);
}

// 30,000,000 yen at 2 % over 35 years, 6,000,000 of it in months 1 and 7,
// borrowed 2025/1/27, first payment 2025/2/27: a published simulator's figures.
TEST(Bonus, APublishedSimulatorsFigures)
{
    LoanInputs inputs;
    inputs.Gankin = "30000000";
    inputs.Riritsu = "2";
    inputs.Kaisuu = "420";
    inputs.KariireNen = "2025";
    inputs.KariireTsuki = "1";
    inputs.KariireHi = "27";
    inputs.SyokaiNen = "2025";
    inputs.SyokaiTsuki = "2";
    inputs.SyokaiHi = "27";
    // Month 7 stands for the pair January and July. With the first payment in February, row 6 is
    // July 2025 and row 12 is January 2026.
    const ScheduleStepper stepper = WithBonusPart(RepaymentMethod::LevelPayment, inputs, "6000000", 7);
    EXPECT_EQ(BonusOf(stepper)->firstRow, 6);
    const auto rows = Rows(stepper);
    // Row 2 is taken as the regular monthly payment, clear of the first period's rule. Adding the
    // bonus payment of 119,596 gives the 199,099 expected in row 12.
    EXPECT_EQ(rows.at(2).payment, 79503);   // monthly
    EXPECT_EQ(rows.at(12).payment, 199099);  // a bonus month, 2026/1
    EXPECT_EQ(rows.at(12).year, 2026);
    EXPECT_EQ(rows.at(6).payment, 199619);   // the first bonus row: the first period's rule
    EXPECT_EQ(Summarize(stepper).bonus->payment, 119596);
}

TEST(Bonus, RefusalsComeFirstInTheirOrder)
{
    const EventInput prepayment{ScheduleEvent::Kind::Prepayment, 2006, 8, "1000000"};
    struct Case {
        const char* name;
        RepaymentInterval interval;
        std::vector<EventInput> events;
        std::string amount;
        std::int32_t month;
        std::string payments;
        std::string message;
    };
    // Several rows hold more than one fault, and the message shows which check comes first. The
    // first row has a wrong interval, an event and the amount "x", yet only the interval is
    // reported; the bad amounts of 0 and 10,000,000 are paired with 0 payments to show that the
    // amount is judged earlier.
    const Case cases[] = {
        {"twice a year, before all else", RepaymentInterval::TwiceYearly, {prepayment}, "x", 6, "120",
         "ボーナス併用払いは毎月返済でのみ指定できます"},
        {"events beside it", RepaymentInterval::Monthly, {prepayment}, "x", 6, "120",
         "ボーナス併用払いと繰上返済・金利変更は同時に指定できません"},
        {"an amount that is no integer", RepaymentInterval::Monthly, {}, "3,000,000", 6, "120",
         "'3,000,000' は整数ではありません"},
        {"an amount of 0", RepaymentInterval::Monthly, {}, "0", 6, "0",
         "ボーナス返済分 '0' は 1 以上、借入金額未満でなければなりません"},
        {"the whole loan", RepaymentInterval::Monthly, {}, "10000000", 6, "0",
         "ボーナス返済分 '10000000' は 1 以上、借入金額未満でなければなりません"},
        // Before the payments are worked out: no division by zero for 0 payments.
        {"no row in a bonus month", RepaymentInterval::Monthly, {}, "1000000", 7, "3",
         "ボーナス月 1 月・7 月に当たる返済回がありません"},
        {"no row at all", RepaymentInterval::Monthly, {}, "1000000", 12, "0",
         "ボーナス月 6 月・12 月に当たる返済回がありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoanInputs inputs;
        inputs.Kubun = c.interval;
        inputs.Kaisuu = c.payments;
        try {
            MakeScenario(RepaymentMethod::LevelPayment, TermsOf(inputs), {c.events, BonusInput{c.amount, c.month}});
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            // The refusals are caught by their common base, so only the text tells them apart
            // here.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// CountBonusRows is compared with a plain walk that steps the date row by row. The loops make
// 1,386 combinations, including first months outside 1 to 12 and years at the top of the 32-bit
// range.
TEST(Bonus, TheBonusRowsAreCountedAsTheMonthsRun)
{
    // Against the months as the rows print them, for every first month
    // the date step knows, monthly; near the last year the rows stop where
    // the date cannot step on.
    for (std::int32_t year : {2005, 2147483646, 2147483647}) {
        for (std::int32_t first : {-14, -1, 0, 1, 5, 6, 7, 11, 12, 13, 40}) {
            for (std::int32_t kaisuu : {0, 1, 2, 7, 13, 30, 100}) {
                for (std::int32_t a = 1; a <= 6; ++a) {
                    std::int64_t count = 0;
                    std::int64_t firstRow = 0;
                    YearMonth date{year, first};
                    for (std::int32_t row = 1; row <= kaisuu; ++row) {
                        // The first row uses the month exactly as given, so a first month of 13 or
                        // 0 matches no pair there. Later rows use what NextPaymentMonth returns.
                        if (date.month == a || date.month == a + 6) {
                            ++count;
                            if (firstRow == 0)
                                firstRow = row;
                        }
                        // No date is needed after the last row, so none is worked out.
                        if (row == kaisuu)
                            break;
                        try {
                            date = NextPaymentMonth(date.year, date.month, 12);
                        } catch (const EIntOverflow&) {
                            // The row just counted stays counted; only the rows after it are lost
                            // when the date cannot step on.
                            break;
                        }
                    }
                    const BonusRows found = CountBonusRows(year, first, kaisuu, a, a + 6);
                    // An assertion ends the test at the first mismatch, and the printed values
                    // identify the combination.
                    ASSERT_EQ(found.count, count) << year << " " << first << " " << kaisuu << " " << a;
                    ASSERT_EQ(found.first, firstRow) << year << " " << first << " " << kaisuu << " " << a;
                }
            }
        }
    }
    // Too many rows to walk here, so the count is worked out: from September the bonus rows are 4,
    // 10, 16 and so on, giving (2147483647 - 4) / 6 + 1 in whole numbers.
    EXPECT_EQ(CountBonusRows(2005, 9, 2147483647, 6, 12).count, 357913941);
}

TEST(Bonus, AnyLoanIsRepaidToTheYen)
{
    // The fixed seed makes the generator give the same sequence on each run.
    std::mt19937 random(25);
    for (int i = 0; i < 300; ++i) {
        LoanInputs inputs;
        // A loan of at least 2 leaves room for a bonus part from 1 to loan - 1, the range that is
        // accepted.
        const std::int32_t loan = std::uniform_int_distribution<std::int32_t>(2, 200'000'000)(random);
        inputs.Gankin = std::to_string(loan);
        inputs.Riritsu = std::to_string(std::uniform_int_distribution<int>(1, 800)(random) / 100.0);
        // Twelve or more monthly payments reach both months of any pair, so no loan is refused for
        // lack of a bonus row.
        inputs.Kaisuu = std::to_string(std::uniform_int_distribution<int>(12, 600)(random));
        inputs.SyokaiTsuki = std::to_string(std::uniform_int_distribution<int>(1, 12)(random));
        inputs.KariireTsuki = std::to_string(std::uniform_int_distribution<int>(1, 12)(random));
        // Borrowing in the year before the first payment keeps the two dates in order whichever
        // months are drawn.
        inputs.KariireNen = "2004";
        const std::string amount = std::to_string(std::uniform_int_distribution<std::int32_t>(1, loan - 1)(random));
        const std::int32_t month = std::uniform_int_distribution<std::int32_t>(1, 12)(random);
        for (const RepaymentMethod method : {RepaymentMethod::LevelPayment, RepaymentMethod::EqualPrincipal}) {
            SCOPED_TRACE(inputs.Gankin + " " + inputs.Riritsu + " " + inputs.Kaisuu + " " + amount);
            const ScheduleStepper stepper = WithBonusPart(method, inputs, amount, month);
            double principal = 0;
            // Starting at -1 makes a run without rows fail the balance check below.
            double last = -1;
            ScheduleState state = Start(stepper);
            RunRows(stepper, state, RowCount(stepper) + 1, [&](const ListingRow& row) {
                principal += row.principal;
                last = row.balance;
            });
            // Whole yen of this size add exactly in a double, so the principal can be compared
            // without tolerance.
            EXPECT_EQ(principal, loan);
            EXPECT_EQ(last, 0);
            const ScheduleSummary summary = Summarize(stepper);
            // Level payments come to whole yen and must agree exactly. Equal-principal interest
            // has fractions whose sums can differ slightly by the order of adding.
            if (method == RepaymentMethod::LevelPayment) {
                EXPECT_EQ(summary.totalPaid, loan + summary.interestPaid);
            }
            else
                EXPECT_NEAR(summary.totalPaid, loan + summary.interestPaid, 1e-3);
        }
    }
}

TEST(Bonus, WithoutABonusPartTheScenarioIsThePlainSchedule)
{
    const LoanTerms terms = TermsOf(LoanInputs{});
    for (const RepaymentMethod method : {RepaymentMethod::LevelPayment, RepaymentMethod::EqualPrincipal}) {
        const auto plain = Rows(MakeStepper(method, terms));
        const auto scenario = Rows(MakeScenario(method, terms, {}));
        // Equal sizes are required first; a row number missing from the scenario would then make
        // at() throw, so the two sets of rows must match.
        ASSERT_EQ(plain.size(), scenario.size());
        for (const auto& [number, row] : plain) {
            EXPECT_TRUE(SameRow(row, scenario.at(number))) << number;
        }
    }
}

}  // namespace
}  // namespace hensai
