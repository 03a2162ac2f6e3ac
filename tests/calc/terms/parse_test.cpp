/*
 * Pins down which texts ParseInteger and ParseReal accept and the exact value each accepted text
 * gives. Both tables work alike: a row with a value must parse to it, and a row with nullopt must
 * raise EConvertError with a message quoting the whole text. Reals are compared as 80-bit extended
 * values given by their bits, so a different rounding step shows even in the last place. ParseReal
 * takes its decimal separator from the process settings, so its table runs under a SeparatorGuard
 * that fixes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "calc/number/errors.h"
#include "calc/terms/parse.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> expected;  // nullopt: rejected
};

TEST(ParseInteger, AcceptsOnlyTheDecimalAndHexadecimalForms)
{
    // Leading ASCII spaces are skipped, but trailing spaces, tabs and full-width characters are
    // refused. A sign goes with decimal digits only. Hexadecimal fills the 32 bits as a pattern,
    // so $80000000 is INT32_MIN and $FFFFFFFF is -1, while decimal 2147483648 is refused. Leading
    // zeros do not count towards the width: $000000001 is 1, but $100000000 needs a 33rd bit.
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
            try {
                ParseInteger(c.text);
                // Reached only when no exception came; without it, a wrongly accepted text would
                // pass unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' は整数ではありません");
            }
        }
    }
}

// The top bit of the first argument is the sign and the other 15 are the exponent, biased by
// 16383. The significand holds its leading 1 explicitly. For 2.375 = 1.1875 × 2^1 that gives
// 0x4000 and 0x98 / 0x80 = 1.1875 in the top byte; -2.375 sets the sign and gives 0xc000.
Extended Bits(std::uint16_t signExponent, std::uint64_t significand)
{
    return Extended::FromBits(signExponent, significand);
}

struct RealCase {
    const char* text;
    std::optional<Extended> expected;
};

TEST(ParseReal, ReadsTheDecimalFormsWithTheLocaleSeparator)
{
    testing::SeparatorGuard separators(',', '.');
    // Unlike integers, reals may have spaces after them. A separator without digits reads as zero,
    // and an exponent mark without digits counts as exponent 0, so "1e+" is 1; "e5" has nothing
    // before the mark and is refused. Grouping separators are refused too. 12345678901234567890
    // fits the 64-bit significand, so it is held exactly.
    const RealCase cases[] = {
        {"2.375", Bits(0x4000, 0x9800000000000000)},
        {"  2.375  ", Bits(0x4000, 0x9800000000000000)},
        {"+2.375", Bits(0x4000, 0x9800000000000000)},
        {"-2.375", Bits(0xc000, 0x9800000000000000)},
        {"2", Bits(0x4000, 0x8000000000000000)},
        {"2.", Bits(0x4000, 0x8000000000000000)},
        {".5", Bits(0x3ffe, 0x8000000000000000)},
        {".", Bits(0x0000, 0)},
        {"+.", Bits(0x0000, 0)},
        {".e5", Bits(0x0000, 0)},
        {"1e3", Bits(0x4008, 0xfa00000000000000)},
        {"1E3", Bits(0x4008, 0xfa00000000000000)},
        {"1e+3", Bits(0x4008, 0xfa00000000000000)},
        {"1e-3", Bits(0x3ff5, 0x83126e978d4fdf3b)},
        {"0.001", Bits(0x3ff5, 0x83126e978d4fdf3b)},
        {"1e", Bits(0x3fff, 0x8000000000000000)},
        {"1e+", Bits(0x3fff, 0x8000000000000000)},
        {"2.375e", Bits(0x4000, 0x9800000000000000)},
        {"1e0500", Bits(0x467b, 0xf9b2ff649b8695d7)},
        {"12345678901234567890", Bits(0x403e, 0xab54a98ceb1f0ad2)},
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

// Here k is the written exponent less the number of fraction digits, so 2.375 is 2375 with k = -3.
// Larger scales are split into a part below 32, a multiple of 32 below 512 and a multiple of 512:
// 600 = 24 + 64 + 512, and 4940 = 12 + 320 + 4608. Since each step rounds, changing the split or
// its order can change the last bits. The last text has 4701 fraction digits, so k = -499 - 4701 =
// -5200.
TEST(ParseReal, ScalesByRoundedPowersOfTenInSteps)
{
    // The expected values are the x87's own, as bits: sign and biased
    // exponent, then the significand.
    // k = -3: 2375 divided once by the extended nearest 10^3, exactly 2.375.
    EXPECT_EQ(ParseReal("2.375"), Bits(0x4000, 0x9800000000000000));
    // k = 40: 10^8 first, then 10^32, each step rounded: (1 × 1e8) × 1e32.
    EXPECT_EQ(ParseReal("1e40"), Bits(0x4083, 0xeb194f8e1ae525fd));
    // k = -600: 10^24, then 10^64, then 10^512, all divisions.
    EXPECT_EQ(ParseReal("3e-600"), Bits(0x3837, 0xac3837fca07feef4));
    // Below the extended range: a denormal, ((1 / 1e12) / 1e320) / 1e4608 ...
    EXPECT_EQ(ParseReal("1e-4940"), Bits(0x0000, 0x0000000663278e62));
    // ... or zero, without an error.
    EXPECT_EQ(ParseReal("1e-4990"), Bits(0x0000, 0));
    // A scale of -5120 or less is zero outright.
    EXPECT_EQ(ParseReal("0." + std::string(4700, '0') + "1e-499"), Bits(0x0000, 0));
}

TEST(ParseReal, FollowsACommaDecimalSeparator)
{
    testing::SeparatorGuard separators('.', ',');
    EXPECT_EQ(ParseReal("2,375"), Bits(0x4000, 0x9800000000000000));
    // The dot is now the grouping separator, which is refused in input.
    EXPECT_THROW(ParseReal("2.375"), EConvertError);
}

}  // namespace
}  // namespace hensai
