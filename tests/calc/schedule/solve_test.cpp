// 借入可能額 and 返済期間: the worked checks, the answer that fits where the
// next step does not over random terms, no answer, the refusals, the burden
// ratio of any payment, and 2,147,483,647 payments.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "calc/number/errors.h"
#include "calc/schedule/solve.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::TermsOf;
// Checks the solving of a loan backwards: a monthly budget is read from text, then used to find
// the largest principal or the smallest number of payments whose regular payment stays within it.
// Loan makes the typed inputs and TermsOf reads them into terms, which go with a budget into
// SolvePrincipal and SolvePayments. RegularPayment serves as the independent yardstick, since it
// prices both the answer and its neighbour. The refusals are checked by exact message, and the
// burden ratio is checked apart from the solving with payments given directly.
const auto Loan = testing::LoanOf2026;


// The four texts of a budget input are the monthly amount, the yearly income, the ratio in percent
// and the other yearly repayments. An empty text means not given.
TEST(Solve, TheWorkedChecks)
{
    // Yearly income 4,000,000 at 35 %, 1.34 % over 420 payments.
    const Budget budget = ReadBudget({"", "4000000", "35", ""});
    // 4,000,000 × 35 % is 1,400,000 a year, and a twelfth of that, 116,666.67, is cut down to
    // whole yen.
    EXPECT_EQ(budget.monthly, 116666);
    const LoanTerms terms = TermsOf(Loan("10000000", "1.34", "420"));
    const PrincipalAnswer principal = SolvePrincipal(terms, budget, 10000);
    ASSERT_TRUE(principal.principal.has_value());
    EXPECT_EQ(*principal.principal, 39090000);
    EXPECT_EQ(principal.payment, 116647);
    // One step of 10,000 more costs 116,677, which is 11 yen over the budget, so 39,090,000 is the
    // largest multiple that fits.
    EXPECT_EQ(RegularPayment(terms, 39100000, 420), 116677);
    // In tenths of a percent: 116,647 × 12 = 1,399,764, which is 34.99 % of the income, cut down
    // to 34.9 and not rounded to 35.0.
    EXPECT_EQ(principal.burdenTenths, 349);
    // 30,000,000 at 0.5 % with 100,000 a month.
    const LoanTerms thirty = TermsOf(Loan("30000000", "0.5", "420"));
    const PaymentsAnswer payments = SolvePayments(thirty, ReadBudget({"100000", "", "", ""}));
    ASSERT_TRUE(payments.payments.has_value());
    EXPECT_EQ(*payments.payments, 321);
    EXPECT_EQ(payments.payment, 99866);
    // One payment fewer costs 158 yen more than the 100,000 budget, so 321 is the smallest count.
    EXPECT_EQ(RegularPayment(thirty, 30000000, 320), 100158);
    // 321 monthly payments ending in December 2052 put the first one in April 2026.
    EXPECT_EQ(payments.last, (YearMonth{2052, 12}));
}

TEST(Solve, TheAnswerFitsAndTheNextStepDoesNot)
{
    // The fixed seed repeats the same draws on each run with one standard library. The
    // distributions may map them differently in another, so no expected figure is written out
    // here. Adding or moving a draw changes the cases after it.
    std::mt19937 random(34);
    for (int i = 0; i < 200; ++i) {
        const std::string rate = std::to_string(std::uniform_int_distribution<int>(1, 80)(random) / 10.0);
        const std::string count = std::to_string(std::uniform_int_distribution<int>(1, 600)(random));
        const std::string principal = std::to_string(std::uniform_int_distribution<int>(100000, 100000000)(random));
        const LoanTerms terms = TermsOf(Loan(principal.c_str(), rate.c_str(), count.c_str()));
        const Budget budget = ReadBudget({std::to_string(std::uniform_int_distribution<int>(1, 500000)(random)), "", "", ""});
        const std::int64_t step = std::uniform_int_distribution<int>(1, 100000)(random);
        SCOPED_TRACE(::testing::Message() << rate << " % " << count << " payments, budget " << budget.monthly << " step "
                                          << step);
        const PrincipalAnswer answer = SolvePrincipal(terms, budget, step);
        // The payment grows with the principal, so an answer that fits with a next step that does
        // not is enough to show it is the largest.
        if (answer.principal) {
            EXPECT_EQ(*answer.principal % step, 0);
            EXPECT_LE(RegularPayment(terms, static_cast<double>(*answer.principal), terms.Kaisuu), budget.monthly);
            // A principal stops at 2,147,483,647, so an answer within one step of that has no
            // larger candidate to test.
            if (*answer.principal + step <= 2147483647) {
                EXPECT_GT(RegularPayment(terms, static_cast<double>(*answer.principal + step), terms.Kaisuu),
                          budget.monthly);
            }
        } else {
            // The smallest candidate is one step, not 0, so no answer means that even a single
            // step costs more than the budget.
            EXPECT_GT(RegularPayment(terms, static_cast<double>(step), terms.Kaisuu), budget.monthly);
        }
        const PaymentsAnswer payments = SolvePayments(terms, budget);
        if (payments.payments) {
            EXPECT_LE(RegularPayment(terms, terms.Gankin, *payments.payments), budget.monthly);
            // The payment falls as the count grows, so here the neighbour that must not fit is one
            // payment fewer. A count of 1 has no such neighbour.
            if (*payments.payments > 1) {
                EXPECT_GT(RegularPayment(terms, terms.Gankin, *payments.payments - 1), budget.monthly);
            }
        } else {
            // The term's own count is the longest tried, and therefore the cheapest payment. No
            // answer means even that is over the budget.
            EXPECT_GT(RegularPayment(terms, terms.Gankin, terms.Kaisuu), budget.monthly);
        }
    }
}

TEST(Solve, NoneFound)
{
    // With 20 payments, 10,000 yen is already 500 a time before interest, and 30,000,000 is
    // 1,500,000, both far above a budget of 100.
    const LoanTerms terms = TermsOf(Loan("30000000", "0.5", "20"));
    const Budget budget = ReadBudget({"100", "", "", ""});
    EXPECT_FALSE(SolvePrincipal(terms, budget, 10000).principal.has_value());
    const PaymentsAnswer payments = SolvePayments(terms, budget);
    EXPECT_FALSE(payments.payments.has_value());
    // Without an answer the result still carries the payment over the full term, so a caller can
    // show how far the budget falls short.
    EXPECT_EQ(payments.payment, RegularPayment(terms, 30000000, 20));
}

TEST(Solve, Refusals)
{
    struct Case {
        const char* name;
        BudgetInput input;
        const char* message;
    };
    // The -8334 comes from the default 30 % of 3,000,000: 900,000 less 1,000,000 is -100,000 a
    // year, and a twelfth, -8,333.33, is floored away from zero.
    const Case cases[] = {
        {"a budget and an income", {"100000", "5000000", "", ""}, "毎月の返済額と年収は、どちらか一方だけを指定してください"},
        {"neither", {"", "", "35", ""}, "毎月の返済額か年収を指定してください"},
        {"a budget of 0", {"0", "", "", ""}, "毎月の返済に充てられる額 0 円は 0 円より多くありません"},
        {"other repayments over the budget", {"", "3000000", "", "1000000"},
         "毎月の返済に充てられる額 -8334 円は 0 円より多くありません"},
        {"a ratio of two decimals", {"", "3000000", "35.25", ""},
         "返済負担率 '35.25' は小数第 1 位までの百分率ではありません"},
        {"an income that is no number", {"", "500万", "", ""}, "年収 '500万' は整数ではありません"},
        {"an income beyond a box's integers", {"", "2147483648", "", ""},
         "年収 '2147483648' は大きすぎます (2,147,483,647 まで)"},
        {"a budget beyond them, with a sign", {" +99999999999", "", "", ""},
         "毎月の返済額 ' +99999999999' は大きすぎます (2,147,483,647 まで)"},
        {"a negative income", {"", "-1", "", ""}, "年収 -1 は 1 円以上ではありません"},
        {"no income", {"", "0", "", ""}, "年収 0 は 1 円以上ではありません"},
        {"negative other repayments", {"", "3000000", "", "-2000000000"},
         "他の借入の年間返済額 -2000000000 は 0 円以上ではありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadBudget(c.input);
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), std::string(c.message));
        }
        // The figures alone are read the same, whatever budget they leave.
        if (std::string(c.message).starts_with("毎月の返済に充てられる額")) {
            EXPECT_NO_THROW(ReadBudgetFigures(c.input));
        } else {
            EXPECT_THROW(ReadBudgetFigures(c.input), Error);
        }
    }
    EXPECT_EQ(ReadStep("10000"), 10000);
    // The first two fail as texts, being too large or not an integer. The last is a proper integer
    // and fails on the range.
    for (const auto& [text, message] : {std::pair{"2147483648", "借入額の刻み '2147483648' は大きすぎます (2,147,483,647 まで)"},
                                        std::pair{"1e4", "借入額の刻み '1e4' は整数ではありません"},
                                        std::pair{"0", "借入額の刻み 0 は 1 円以上ではありません"}}) {
        try {
            ReadStep(text);
            ADD_FAILURE() << text << " not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), std::string(message));
        }
    }
    // The default ratio: 30 % below 4,000,000 yen, 35 % from it.
    EXPECT_EQ(ReadBudget({"", "3999999", "", ""}).burdenTenths, 300);
    EXPECT_EQ(ReadBudget({"", "4000000", "", ""}).burdenTenths, 350);
    // Equal principal, twice-yearly, a bonus part or events.
    const LoanTerms terms = TermsOf(Loan("30000000", "0.5", "420"));
    // Each refused call departs from the plain monthly level-payment loan in one respect, and the
    // last call, with no departure, shows that the loan itself is accepted.
    LoanInputs twice = Loan("30000000", "0.5", "40");
    twice.Kubun = RepaymentInterval::TwiceYearly;
    EXPECT_THROW(CheckSolvable(RepaymentMethod::EqualPrincipal, terms, {}), EEventError);
    EXPECT_THROW(CheckSolvable(RepaymentMethod::LevelPayment, TermsOf(twice), {}), EEventError);
    EXPECT_THROW(CheckSolvable(RepaymentMethod::LevelPayment, terms, {{}, BonusInput{"1000", 6}}), EEventError);
    EXPECT_THROW(CheckSolvable(RepaymentMethod::LevelPayment, terms,
                               {{{ScheduleEvent::Kind::RateChange, 2027, 1, "1"}}}),
                 EEventError);
    EXPECT_NO_THROW(CheckSolvable(RepaymentMethod::LevelPayment, terms, {}));
}

TEST(Solve, TheBurdenRatioIsExactOrAnIntegerOverflow)
{
    struct Case {
        const char* name;
        std::int64_t income;
        std::int64_t other;
        std::int32_t count;
        double payment;
        double bonusPayment;
        std::optional<std::int64_t> tenths;  // none: the integer-overflow error
    };
    // The bonus payment counts twice a year: 80,000 × 12 + 200,000 × 2 = 1,360,000, or 27.2 % of
    // 5,000,000. The payment of 1.79e21 is refused for its own size, since its ratio would be
    // about 1e16 and fit. For -1001 the ratio is -12.012 tenths, floored to -13.
    const Case cases[] = {
        {"the worked check", 4000000, 0, 12, 116647, 0, 349},
        {"other repayments", 3000000, 2000000, 12, 93702, 0, 1041},
        {"a bonus part", 5000000, 0, 12, 80000, 200000, 272},
        {"twice a year", 3000000, 0, 2, 564672, 0, 376},
        // 12 × 1,789,569,705,835,910 × 1,000 is past 64 bits, the ratio is not.
        {"payments past 64 bits in tenths", 2147483647, 0, 12, 1789569705835910, 0, 10000000000},
        {"a ratio past 64 bits", 1, 0, 12, 1e15, 0, std::nullopt},
        {"a payment past 64 bits", 2147483647, 0, 12, 1.78956970583333352e21, 0, std::nullopt},
        // A negative principal pays negative amounts: the floor, as for the budget.
        {"a negative payment", 1000000, 0, 12, -1001, 0, -13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The monthly budget of 0 and the ratio of 350 play no part in the expected figures, which
        // follow from the income, the other repayments and the payments.
        const Budget budget{0, c.income, 350, c.other};
        if (c.tenths) {
            EXPECT_EQ(BurdenTenths(budget, c.count, c.payment, c.bonusPayment), *c.tenths);
            continue;
        }
        try {
            BurdenTenths(budget, c.count, c.payment, c.bonusPayment);
            ADD_FAILURE() << "not refused";
        } catch (const EIntOverflow& error) {
            EXPECT_STREQ(error.what(), "整数のオーバーフロー");
        }
    }
}

TEST(Solve, TwoToThe31PaymentsRaiseTheSchedulesError)
{
    // The power overflows: the schedule's error, raised as it is, at once.
    const LoanTerms terms = TermsOf(Loan("30000000", "2.375", "2147483647"));
    // At 2.375 % the monthly growth of about 1.00198 raised to 2,147,483,647 is far past the range
    // of a double. At the small rate below, the same power is only about 1.2.
    const Budget budget = ReadBudget({"100000", "", "", ""});
    EXPECT_THROW(SolvePrincipal(terms, budget, 10000), EOverflow);
    EXPECT_THROW(SolvePayments(terms, budget), EOverflow);
    // At a rate small enough, an answer.
    const LoanTerms small = TermsOf(Loan("30000000", "0.0000001", "2147483647"));
    // 30,000,000 at 100,000 a month needs about 300 payments, so a long term alone is no reason to
    // refuse.
    EXPECT_TRUE(SolvePayments(small, budget).payments.has_value());
}

}  // namespace
}  // namespace hensai
