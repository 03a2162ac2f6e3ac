// The rate text as a decimal: read as the rate box reads it, summed exactly
// at the finer scale, written out with it, compared by value.
#include <gtest/gtest.h>

#include <string>

#include "calc/number/errors.h"
#include "calc/terms/parse.h"
#include "calc/terms/rate_decimal.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

std::string Sum(const char* a, const char* b)
{
    const auto sum = SumOfRates(ParseRateDecimal(a), ParseRateDecimal(b));
    return sum ? RateText(*sum) : "(too long)";
}

TEST(RateDecimal, SumsAreExactAndKeepTheFinerScale)
{
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
    };
    const Case cases[] = {
        {"0.75", "0.25", "1.00"},
        {"0.5", "0.25", "0.75"},
        {"0.5", "0.5", "1.0"},
        {"1e1", "1e1", "20"},
        {" 1.5", "0", "1.5"},
        {"2.375", "0.25", "2.625"},
        {"0.5", "1.480e0", "1.980"},
        {"0.5", "-0.5", "0.0"},
        {"0.25", "-1", "-0.75"},
        {"-0.1", "+0.1", "0.0"},
        {"5", "-0.001", "4.999"},
        {".5", "1.", "1.5"},
        {"1.2e-3", "0", "0.0012"},
        // Nineteen digits fit, twenty do not.
        {"999999999999999999.8", "0.1", "999999999999999999.9"},
        {"999999999999999999.9", "0.1", "(too long)"},
        {"1", "0.000000000000000001", "1.000000000000000001"},
        {"1", "0.0000000000000000001", "(too long)"},
        // Wider texts than that may still sum to one that fits.
        {"2.3750000000000000000000", "-2.3750000000000000000000", "0.0000000000000000000000"},
        {"1.0000000000000000000001", "-1", "0.0000000000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        EXPECT_EQ(Sum(c.a, c.b), c.sum);
    }
}

TEST(RateDecimal, ReadsWhatTheRateBoxReadsAndRefusesTheRest)
{
    // The sign, the digits as one number, the power of ten.
    const RateDecimal read = ParseRateDecimal(" -0012.50e1 ");
    EXPECT_TRUE(read.negative);
    EXPECT_EQ(read.digits, "1250");
    EXPECT_EQ(read.scale, -1);
    EXPECT_TRUE(ParseRateDecimal("-0.000").IsZero());
    EXPECT_FALSE(ParseRateDecimal("-0.000").negative);
    for (const char* text : {"", "x", "1,5", "1e5000", "--1", "0x10"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseRateDecimal(text), EConvertError);
        EXPECT_THROW(ParseReal(text), EConvertError);
    }
    // With a comma for the separator, written back with it.
    const testing::SeparatorGuard comma('.', ',');
    EXPECT_EQ(Sum("0,75", "0,25"), "1,00");
}

TEST(RateDecimal, ComparesByValue)
{
    EXPECT_EQ(CompareRates(ParseRateDecimal("1.50"), ParseRateDecimal("1.5")), 0);
    EXPECT_EQ(CompareRates(ParseRateDecimal("15e-1"), ParseRateDecimal("1.5")), 0);
    EXPECT_LT(CompareRates(ParseRateDecimal("1.49"), ParseRateDecimal("1.5")), 0);
    EXPECT_GT(CompareRates(ParseRateDecimal("-1"), ParseRateDecimal("-1.5")), 0);
    EXPECT_LT(CompareRates(ParseRateDecimal("-0.1"), ParseRateDecimal("0")), 0);
}

TEST(RateDecimal, KeptCompactOrAsAWideOne)
{
    std::vector<RateDecimal> wide;
    const CompactRate small = KeptRate(ParseRateDecimal("9999999999999999999e-5"), wide);
    EXPECT_EQ(small.wide, -1);
    EXPECT_EQ(RateText(Expanded(small)), "99999999999999.99999");
    const CompactRate large = KeptRate(ParseRateDecimal("10000000000000000000e-5"), wide);
    ASSERT_EQ(large.wide, 0);
    EXPECT_EQ(RateText(wide[0]), "100000000000000.00000");
}

}  // namespace
}  // namespace hensai
