/*
 * Checks which texts ParseInteger and ParseReal accept, the exact value each gives, and the
 * refusal of the rest. Two tables drive most of it: a row either carries a value to compare or
 * expects EConvertError with a message quoting the text unchanged. Real parsing also depends on
 * the separators in force, so those tests set a SeparatorGuard before parsing. A further test pins
 * the order of the scaling steps, because each step rounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "calc/errors.h"
#include "calc/parse.h"
#include "test_listing.h"

namespace hensai {
namespace {

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> expected;  // nullopt: rejected
};

TEST(ParseInteger, AcceptsOnlyTheDecimalAndHexadecimalForms)
{
    // Decimal text must fit 32 signed bits, while hexadecimal text is taken as a 32-bit pattern,
    // so $FFFFFFFF is -1. Leading zeros do not count towards the width: $000000001 is 1, but
    // $100000000 needs a 33rd bit and is refused. Plain spaces may lead but not trail.
    const IntegerCase cases[] = {
        {"120", 120},
        {"  120", 120},
        {"120 ", std::nullopt},
        {"+120", 120},
        {"-120", -120},
        {"- 120", std::nullopt},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$78", 120},
        {"x78", 120},
        {"X78", 120},
        {"0x78", 120},
        {"0X78", 120},
        {"$ff", 255},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$000000001", 1},
        {"$100000000", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x", std::nullopt},
        {"$1g", std::nullopt},
        {"-$10", std::nullopt},
        {"+0x10", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"1,000", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"１２０", std::nullopt},
        {"\t120", std::nullopt},
        {"　120", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        if (c.expected) {
            EXPECT_EQ(ParseInteger(c.text), *c.expected);
        } else {
            // A try block is used because the message is checked as well as the type.
            try {
                ParseInteger(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' は整数ではありません");
            }
        }
    }
}

struct RealCase {
    const char* text;
    std::optional<Extended> expected;
};

TEST(ParseReal, ReadsTheDecimalFormsWithTheLocaleSeparator)
{
    testing::SeparatorGuard separators(',', '.');
    // Unlike integers, reals may have trailing spaces. A point alone reads as 0 and an exponent
    // mark without digits as exponent 0, but "e5" has neither digit nor point before the mark and
    // is refused. The grouping comma is refused even though it is the separator in force.
    const RealCase cases[] = {
        {"2.375", 2.375L},
        {"  2.375  ", 2.375L},
        {"+2.375", 2.375L},
        {"-2.375", -2.375L},
        {"2", 2.0L},
        {"2.", 2.0L},
        {".5", 0.5L},
        {".", 0.0L},
        {"+.", 0.0L},
        {".e5", 0.0L},
        {"1e3", 1000.0L},
        {"1E3", 1000.0L},
        {"1e+3", 1000.0L},
        {"1e-3", 1.0L / 1000.0L},
        {"0.001", 1.0L / 1000.0L},
        {"1e", 1.0L},
        {"1e+", 1.0L},
        {"2.375e", 2.375L},
        {"1e0500", 1e500L},
        {"12345678901234567890", 12345678901234567890.0L},
        {"e5", std::nullopt},
        {"1 e3", std::nullopt},
        {"1e 3", std::nullopt},
        {"1e5000", std::nullopt},
        {"1e4999", std::nullopt},
        {"1,5", std::nullopt},
        {"1,000.5", std::nullopt},
        {"2.375%", std::nullopt},
        {"$10", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"２．３７５", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"\t2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        if (c.expected) {
            EXPECT_EQ(ParseReal(c.text), *c.expected);
        } else {
            try {
                ParseReal(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' は浮動小数点数ではありません");
            }
        }
    }
}

// The digits are read as one whole number and k is the exponent less the count of decimals. The
// expected values split k into its remainder by 32, then a multiple of 32 below 512, then a
// multiple of 512: 600 is 24 + 64 + 512. The brackets matter, since another order could round
// differently. In the last check k is -499 - 4701 = -5200.
TEST(ParseReal, ScalesByRoundedPowersOfTenInSteps)
{
    // k = -3: 2375 divided once by the extended nearest 10^3, exactly 2.375.
    EXPECT_EQ(ParseReal("2.375"), 2.375L);
    // k = 40: 10^8 first, then 10^32, each step rounded.
    EXPECT_EQ(ParseReal("1e40"), (1.0L * 1e8L) * 1e32L);
    // k = -600: 10^24, then 10^64, then 10^512, all divisions.
    EXPECT_EQ(ParseReal("3e-600"), ((3.0L / 1e24L) / 1e64L) / 1e512L);
    // Far below the extended range: a denormal or zero, no error.
    EXPECT_EQ(ParseReal("1e-4990"), ((1.0L / 1e30L) / 1e352L) / 1e4608L);
    // A scale of -5120 or less is zero outright.
    EXPECT_EQ(ParseReal("0." + std::string(4700, '0') + "1e-499"), 0.0L);
}

TEST(ParseReal, FollowsACommaDecimalSeparator)
{
    // The second argument is the decimal separator; the point, now the first, is refused in a
    // number.
    testing::SeparatorGuard separators('.', ',');
    EXPECT_EQ(ParseReal("2,375"), 2.375L);
    EXPECT_THROW(ParseReal("2.375"), EConvertError);
}

}  // namespace
}  // namespace hensai
