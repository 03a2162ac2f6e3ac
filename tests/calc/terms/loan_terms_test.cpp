/*
 * Checks how ReadInput turns the texts of a LoanInputs into the numbers of a LoanTerms: the
 * amount, the annual, monthly and daily rates, the payments per year and the length of the first
 * period. The tests start from the default texts, replace what they need and compare the results
 * exactly, doubles included. ReadInput fills the fields step by step, with the first period after
 * the date fields it depends on. Nothing is rolled back when a step throws, so after a failure the
 * LoanTerms mixes new and old values.
 */
#include <gtest/gtest.h>

#include <string>

#include "calc/number/errors.h"
#include "calc/terms/loan_terms.h"
#include "calc/terms/parse.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

TEST(ReadInput, DefaultTexts)
{
    testing::SeparatorGuard separators;
    LoanTerms terms;
    ReadInput(LoanInputs{}, terms);
    EXPECT_EQ(terms.Gankin, 10000000.0);
    EXPECT_EQ(terms.Riritsu, 0.02375);
    EXPECT_EQ(terms.RiritsuTsuki, 0.02375 / 12);
    EXPECT_EQ(terms.RiritsuTsuki, 0.001979166666666667);
    EXPECT_EQ(terms.RiritsuHi, 6.506849315068493e-05);
    EXPECT_EQ(terms.KubunTsuki, 1);
    EXPECT_EQ(terms.KubunKaisuu, 12);
    EXPECT_EQ(terms.Kaisuu, 120);
    EXPECT_EQ(terms.KikanTsuki, 0);
    EXPECT_EQ(terms.KikanHi, 27);
    EXPECT_EQ(terms.SyokaiNen, 2005);
    EXPECT_EQ(terms.SyokaiTsuki, 9);
    EXPECT_EQ(terms.SyokaiHi, 25);
}

TEST(ReadInput, TwiceYearly)
{
    LoanInputs inputs;
    inputs.Kubun = RepaymentInterval::TwiceYearly;
    LoanTerms terms;
    ReadInput(inputs, terms);
    // Payments come every 6 months, 2 a year; the two fields multiply to 12, as the default 1 and
    // 12 do.
    EXPECT_EQ(terms.KubunTsuki, 6);
    EXPECT_EQ(terms.KubunKaisuu, 2);
}

TEST(ReadInput, RatesDivideTheStoredAnnualRate)
{
    // 1/3 percent: the extended quotient by 100 rounds to a double, and the
    // monthly and daily rates divide that double, not the wider quotient.
    LoanInputs inputs;
    inputs.Riritsu = "0.333333333333333333333";
    LoanTerms terms;
    ReadInput(inputs, terms);
    const double annual = Store(Div(ParseReal(inputs.Riritsu), 100));
    EXPECT_EQ(terms.Riritsu, annual);
    EXPECT_EQ(terms.RiritsuTsuki, Store(Div(annual, 12)));
    EXPECT_EQ(terms.RiritsuHi, Store(Div(annual, 365)));
    EXPECT_EQ(annual, 0.0033333333333333335);
}

struct FirstPeriodCase {
    int y, m, d, ny, nm, nd;
    int kikanTsuki, kikanHi;
};

TEST(ReadInput, FirstPeriod)
{
    // When the borrowing day is not before the payment day, one month is taken off, and the days
    // run to the end of the borrowing month and on to the payment day: 8/30 to 9/25 gives 0 months
    // and 2 + 25 = 27 days. The same rule gives -1 month and 1 + 30 = 31 days for 9/30 to 9/30.
    // February counts 29 days in the rows for 2004, 2100 and -4, and month 13 counts 31: 27 + 3 =
    // 30.
    const FirstPeriodCase cases[] = {
        {2005, 8, 30, 2005, 9, 25, 0, 27},
        {2005, 8, 25, 2005, 9, 25, 0, 32},
        {2005, 7, 30, 2005, 9, 25, 1, 27},
        {2004, 1, 31, 2004, 3, 1, 1, 2},
        {2004, 2, 15, 2004, 3, 10, 0, 25},
        {2005, 2, 15, 2005, 3, 10, 0, 24},
        {2100, 2, 15, 2100, 3, 10, 0, 25},
        {2005, 12, 20, 2006, 1, 10, 0, 22},
        {2005, 9, 30, 2005, 9, 30, -1, 31},
        {2005, 13, 5, 2006, 2, 3, 0, 30},
        {-4, 2, 15, -4, 3, 10, 0, 25},
        // Borrowing day before the payment day: both days count.
        {2005, 8, 10, 2005, 9, 25, 1, 16},
        {2005, 9, 1, 2005, 9, 30, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.y, c.m, c.d, c.ny, c.nm, c.nd}));
        LoanInputs inputs;
        inputs.KariireNen = std::to_string(c.y);
        inputs.KariireTsuki = std::to_string(c.m);
        inputs.KariireHi = std::to_string(c.d);
        inputs.SyokaiNen = std::to_string(c.ny);
        inputs.SyokaiTsuki = std::to_string(c.nm);
        inputs.SyokaiHi = std::to_string(c.nd);
        LoanTerms terms;
        ReadInput(inputs, terms);
        EXPECT_EQ(terms.KikanTsuki, c.kikanTsuki);
        EXPECT_EQ(terms.KikanHi, c.kikanHi);
    }
}

// Fields up to the failing step hold their new values; the rest keep the old.
TEST(ReadInput, FailureLeavesEarlierFieldsWritten)
{
    LoanTerms before;
    // These values differ from what the default texts give (120, 2005 and 0), so a field left
    // alone can be told from one that was written.
    before.Kaisuu = 7;
    before.SyokaiNen = 1;
    before.KikanTsuki = 99;

    {
        LoanInputs inputs;
        inputs.Kaisuu = "";
        LoanTerms terms = before;
        try {
            ReadInput(inputs, terms);
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "'' は整数ではありません");
        }
        EXPECT_EQ(terms.Gankin, 10000000.0);
        EXPECT_EQ(terms.KubunKaisuu, 12);
        EXPECT_EQ(terms.Kaisuu, 7);
        EXPECT_EQ(terms.SyokaiNen, 1);
    }
    {
        LoanInputs inputs;
        inputs.Riritsu = " 2.3.75";
        LoanTerms terms = before;
        try {
            ReadInput(inputs, terms);
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            // The message quotes the text as typed, leading space included.
            EXPECT_STREQ(e.what(), "' 2.3.75' は浮動小数点数ではありません");
        }
        EXPECT_EQ(terms.Gankin, 10000000.0);
        EXPECT_EQ(terms.Riritsu, 0.0);
    }
    {
        // 300 million years later: the month difference overflows at "× 12".
        LoanInputs inputs;
        inputs.SyokaiNen = "300002005";
        LoanTerms terms = before;
        EXPECT_THROW(ReadInput(inputs, terms), EIntOverflow);
        // The first-period step fails at 3.6 billion months, above 2147483647, when the date and
        // Kaisuu are already stored.
        EXPECT_EQ(terms.SyokaiNen, 300002005);
        EXPECT_EQ(terms.SyokaiHi, 25);
        EXPECT_EQ(terms.Kaisuu, 120);
    }
    {
        // A rate beyond the double range once divided by 100.
        LoanInputs inputs;
        // The text itself parses, since the extended type reaches about 1e4932. Only the quotient,
        // 1e498, is too large for a double, which ends near 1.8e308.
        inputs.Riritsu = "1e0500";
        LoanTerms terms = before;
        EXPECT_THROW(ReadInput(inputs, terms), EOverflow);
        EXPECT_EQ(terms.Gankin, 10000000.0);
        EXPECT_EQ(terms.Kaisuu, 7);
    }
    {
        // The day difference overflows in the branch for an earlier borrowing day.
        LoanInputs inputs;
        // 25 - (-2147483648) does not fit in 32 bits.
        inputs.KariireHi = "-2147483648";
        LoanTerms terms = before;
        EXPECT_THROW(ReadInput(inputs, terms), EIntOverflow);
    }
}

}  // namespace
}  // namespace hensai
