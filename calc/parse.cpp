/*
 * Turns text into 32-bit integers and extended reals, throwing EConvertError with the original
 * text when the form or the range does not fit. Each public function wraps a bool parser that
 * writes its out-parameter just before returning true. Integers drop leading blanks and go to the
 * hexadecimal or the decimal parser by their prefix. Reals are read in one pass: the mantissa
 * digits as one whole number, a count of fraction digits and an exponent, joined at the end by a
 * single scaling.
 */
#include "calc/parse.h"

#include <array>
#include <cmath>
#include <string_view>

#include "calc/errors.h"
#include "calc/separators.h"

namespace hensai {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view SkipLeadingBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// The 32 bits are taken as two's complement, so "FFFFFFFF" gives -1 and "80000000" the lowest
// int32. A sign here is not a digit and fails.
bool ParseHexadecimal(std::string_view digits, std::int32_t& value)
{
    if (digits.empty())
        return false;
    std::uint64_t bits = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        bits = bits * 16 + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so bits stays below 2^36 and cannot wrap however long the text
        // is; leading zeros do no harm.
        if (bits > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    return true;
}

bool ParseDecimal(std::string_view text, std::int32_t& value)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    // Accumulate the magnitude up to 2^31, the largest any int32 needs.
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return false;
    }
    // The magnitude 2147483648 fits with a minus sign alone: "-2147483648" passes, "2147483648"
    // stops here.
    if (!negative && magnitude > 2147483647LL)
        return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// Trailing blanks reach the digit loops and fail, unlike in ParseRealText. A sign before a prefix,
// as in "-$10", goes to ParseDecimal and fails at the '$'.
bool ParseIntegerText(std::string_view text, std::int32_t& value)
{
    text = SkipLeadingBlanks(text);
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix))
            return ParseHexadecimal(text.substr(prefix.size()), value);
    }
    return ParseDecimal(text, value);
}

// The extended values nearest to 10^i, 10^(32 i) and 10^(512 i).
constexpr std::array<Extended, 32> kPowersOfTen = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};
constexpr std::array<Extended, 16> kPowersOfTen32 = {
    1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L};
constexpr std::array<Extended, 10> kPowersOfTen512 = {
    1e0L, 1e512L, 1e1024L, 1e1536L, 1e2048L, 1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L};

// Scales by 10^scale in up to three rounded steps; false when the result overflows.
bool Scale(Extended& value, int scale)
{
    // Keeps the index into kPowersOfTen512 within its ten entries, as 5119 / 512 is 9. Positive
    // scales stay below 5120 because ParseRealText's exponent ends at 4999 at most.
    if (scale <= -5120) {
        value = 0;
        return true;
    }
    const int magnitude = scale < 0 ? -scale : scale;
    // Splits the power over the three tables: 1000 gives 1000 % 32 = 8, 31 % 16 = 15 and 1000 /
    // 512 = 1, so 10^8, 10^480 and 10^512.
    const Extended factors[] = {kPowersOfTen[magnitude % 32], kPowersOfTen32[(magnitude / 32) % 16],
                                kPowersOfTen512[magnitude / 512]};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0 && factors[i] == 1)
            continue;
        value = scale < 0 ? value / factors[i] : value * factors[i];
    }
    return std::isfinite(value);
}

bool ParseRealText(std::string_view text, Extended& result)
{
    const char separator = DecimalSeparator();
    std::size_t pos = 0;
    // Past the end this gives NUL, which is no blank, sign or digit, so the loops below stop there
    // by themselves.
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

    while (at(pos) == ' ')
        ++pos;
    bool negative = false;
    if (at(pos) == '+' || at(pos) == '-')
        negative = text[pos++] == '-';

    Extended value = 0;
    bool mantissa = false;
    int fractionDigits = 0;
    while (IsDigit(at(pos))) {
        value = value * 10;
        value = value + (text[pos++] - '0');
        mantissa = true;
    }
    if (pos < text.size() && text[pos] == separator) {
        ++pos;
        // A separator is mantissa enough without digits: "5." reads as 5 and "." as 0.
        mantissa = true;
        while (IsDigit(at(pos))) {
            value = value * 10;
            value = value + (text[pos++] - '0');
            ++fractionDigits;
        }
    }
    if (!mantissa || std::isinf(value))
        return false;

    int exponent = 0;
    if (at(pos) == 'e' || at(pos) == 'E') {
        ++pos;
        bool negativeExponent = false;
        if (at(pos) == '+' || at(pos) == '-')
            negativeExponent = text[pos++] == '-';
        // Stops at 500 or more: "e4999" is taken whole by way of 499, while "e5000" leaves its
        // last 0 unread and fails the end-of-text test. An "e" without digits means exponent 0.
        while (IsDigit(at(pos)) && exponent < 500)
            exponent = exponent * 10 + (text[pos++] - '0');
        if (negativeExponent)
            exponent = -exponent;
    }

    while (at(pos) == ' ')
        ++pos;
    if (pos != text.size())
        return false;

    // "12.5e3" arrives as 125 with one fraction digit, so it is scaled by 10^(3 - 1) to 12500.
    if (!Scale(value, exponent - fractionDigits))
        return false;
    result = negative ? -value : value;
    return true;
}

}  // namespace

std::int32_t ParseInteger(const std::string& text)
{
    std::int32_t value = 0;
    if (!ParseIntegerText(text, value))
        throw EConvertError::NotInteger(text);
    return value;
}

Extended ParseReal(const std::string& text)
{
    Extended value = 0;
    if (!ParseRealText(text, value))
        throw EConvertError::NotReal(text);
    return value;
}

}  // namespace hensai
