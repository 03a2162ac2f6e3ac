/*
 * Converts typed text to integers, extended reals, exact decimals and per cents. The integer and
 * real readers work in two layers: inner functions report failure as false, and the public ones
 * turn that into an EConvertError carrying the text. Reals are first split into sign, digits and
 * power of ten, and ParseReal and ParseRateDecimal share that split, the one computing a value
 * from it and the other keeping the digits. The per cent readers stand apart and report failure in
 * their results instead of throwing.
 */
#include "calc/terms/parse.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "calc/number/errors.h"
#include "calc/number/extended.h"
#include "calc/terms/separators.h"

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

// Reads the digits as a 32-bit pattern, so values from 80000000 up come out negative: "$FFFFFFFF"
// is -1. The output is written only on success.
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
        // Checked after each digit, so the 64-bit accumulator cannot overflow however long the
        // text is.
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
    // A sign with nothing after it is no number.
    if (text.empty())
        return false;
    // Accumulate the magnitude up to 2^31, the largest any int32 needs.
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // The test inside the loop stops long texts before the accumulator can overflow.
        if (magnitude > 2147483648LL)
            return false;
    }
    // The magnitude 2147483648 is valid only with a minus sign: "-2147483648" passes and
    // "2147483648" fails.
    if (!negative && magnitude > 2147483647LL)
        return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ParseIntegerText(std::string_view text, std::int32_t& value)
{
    text = SkipLeadingBlanks(text);
    // A prefix must come directly after the blanks. With a sign in front, as in "-$10", the text
    // goes to the decimal reader, which rejects the "$".
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix))
            return ParseHexadecimal(text.substr(prefix.size()), value);
    }
    return ParseDecimal(text, value);
}

// The extended values nearest to 10^i, 10^(32 i) and 10^(512 i), as the
// x87 holds them (sign and biased exponent, significand).
struct PowerBits {
    std::uint16_t signExponent;
    std::uint64_t significand;
};
constexpr PowerBits kPowersOfTen[32] = {
    {0x3fff, 0x8000000000000000}, {0x4002, 0xa000000000000000}, {0x4005, 0xc800000000000000},
    {0x4008, 0xfa00000000000000}, {0x400c, 0x9c40000000000000}, {0x400f, 0xc350000000000000},
    {0x4012, 0xf424000000000000}, {0x4016, 0x9896800000000000}, {0x4019, 0xbebc200000000000},
    {0x401c, 0xee6b280000000000}, {0x4020, 0x9502f90000000000}, {0x4023, 0xba43b74000000000},
    {0x4026, 0xe8d4a51000000000}, {0x402a, 0x9184e72a00000000}, {0x402d, 0xb5e620f480000000},
    {0x4030, 0xe35fa931a0000000}, {0x4034, 0x8e1bc9bf04000000}, {0x4037, 0xb1a2bc2ec5000000},
    {0x403a, 0xde0b6b3a76400000}, {0x403e, 0x8ac7230489e80000}, {0x4041, 0xad78ebc5ac620000},
    {0x4044, 0xd8d726b7177a8000}, {0x4048, 0x878678326eac9000}, {0x404b, 0xa968163f0a57b400},
    {0x404e, 0xd3c21bcecceda100}, {0x4052, 0x84595161401484a0}, {0x4055, 0xa56fa5b99019a5c8},
    {0x4058, 0xcecb8f27f4200f3a}, {0x405c, 0x813f3978f8940984}, {0x405f, 0xa18f07d736b90be5},
    {0x4062, 0xc9f2c9cd04674edf}, {0x4065, 0xfc6f7c4045812296},
};
constexpr PowerBits kPowersOfTen32[16] = {
    {0x3fff, 0x8000000000000000}, {0x4069, 0x9dc5ada82b70b59e}, {0x40d3, 0xc2781f49ffcfa6d5},
    {0x413d, 0xefb3ab16c59b14a3}, {0x41a8, 0x93ba47c980e98ce0}, {0x4212, 0xb616a12b7fe617aa},
    {0x427c, 0xe070f78d3927556b}, {0x42e7, 0x8a5296ffe33cc930}, {0x4351, 0xaa7eebfb9df9de8e},
    {0x43bb, 0xd226fc195c6a2f8c}, {0x4426, 0x81842f29f2cce376}, {0x4490, 0x9fa42700db900ad2},
    {0x44fa, 0xc4c5e310aef8aa17}, {0x4564, 0xf28a9c07e9b09c59}, {0x45cf, 0x957a4ae1ebf7f3d4},
    {0x4639, 0xb83ed8dc0795a262},
};
constexpr PowerBits kPowersOfTen512[10] = {
    {0x3fff, 0x8000000000000000}, {0x46a3, 0xe319a0aea60e91c7}, {0x4d48, 0xc976758681750c17},
    {0x53ed, 0xb2b8353b3993a7e4}, {0x5a92, 0x9e8b3b5dc53d5de5}, {0x6137, 0x8ca554c020a1f0a6},
    {0x67db, 0xf9895d25d88b5a8b}, {0x6e80, 0xdd5dc8a2bf27f3f8}, {0x7525, 0xc46052028a20979b},
    {0x7bca, 0xae3511626ed559f0},
};

Extended PowerOfTen(const PowerBits& bits) { return Extended::FromBits(bits.signExponent, bits.significand); }

// Scales by 10^scale in up to three rounded steps; an overflow raises EOverflow.
Extended Scale(Extended value, int scale)
{
    // Smaller scales are cut off here, which also keeps the last table's index in range: 5119 /
    // 512 is 9, its last entry. Positive scales stay below 5000 because ReadRealParts limits the
    // exponent.
    if (scale <= -5120)
        return Extended(0);
    const int magnitude = scale < 0 ? -scale : scale;
    // Splits the power into one index per table. For 600 these are 24, 2 and 1, since 24 + 2 * 32
    // + 1 * 512 = 600.
    const int steps[] = {magnitude % 32, (magnitude / 32) % 16, magnitude / 512};
    const PowerBits* tables[] = {kPowersOfTen, kPowersOfTen32, kPowersOfTen512};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0 && steps[i] == 0)
            continue;
        const Extended factor = PowerOfTen(tables[i][steps[i]]);
        // Negative powers divide by the positive one, because 0.1 and its powers have no exact
        // binary form.
        value = scale < 0 ? Div(value, factor) : Mul(value, factor);
    }
    return value;
}

// A real text taken apart: its sign, every digit of the mantissa (before
// and after the separator), and the power of ten they are scaled by.
struct RealParts {
    bool negative = false;
    std::string mantissa;
    int scale = 0;
};

// Splits the text without computing a value, so no digit is lost to rounding. With "." as
// separator, "-12.50e1" gives a negative sign, mantissa "1250" and scale 1 - 2 = -1. Blanks are
// allowed on both ends, unlike in ParseInteger, which takes them only in front.
bool ReadRealParts(std::string_view text, RealParts& parts)
{
    const char separator = DecimalSeparator();
    std::size_t pos = 0;
    // Reads past the end yield a zero character, which matches none of the characters looked for
    // below, so those tests need no bounds check of their own.
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

    while (at(pos) == ' ')
        ++pos;
    parts.negative = false;
    if (at(pos) == '+' || at(pos) == '-')
        parts.negative = text[pos++] == '-';

    // The digits before and after the separator, with the count of those after.
    const std::size_t integerStart = pos;
    while (IsDigit(at(pos)))
        ++pos;
    parts.mantissa = std::string(text.substr(integerStart, pos - integerStart));
    bool hasMantissa = pos > integerStart;
    int fractionDigits = 0;
    if (pos < text.size() && text[pos] == separator) {
        ++pos;
        // The separator itself is enough to count as a mantissa, so "5." and ".5" are both read.
        hasMantissa = true;
        while (IsDigit(at(pos))) {
            parts.mantissa += text[pos++];
            ++fractionDigits;
        }
    }
    if (!hasMantissa)
        return false;

    int exponent = 0;
    if (at(pos) == 'e' || at(pos) == 'E') {
        ++pos;
        bool negativeExponent = false;
        if (at(pos) == '+' || at(pos) == '-')
            negativeExponent = text[pos++] == '-';
        // Stops taking digits once the exponent reaches 500, so the largest one read is 4999. In
        // "1e5000" the last digit is left over and the end-of-text test below rejects the whole
        // text.
        while (IsDigit(at(pos)) && exponent < 500)
            exponent = exponent * 10 + (text[pos++] - '0');
        if (negativeExponent)
            exponent = -exponent;
    }

    while (at(pos) == ' ')
        ++pos;
    if (pos != text.size())
        return false;
    // Each digit after the separator made the mantissa ten times larger, so the scale drops by one
    // for each.
    parts.scale = exponent - fractionDigits;
    return true;
}

// The parts' value, formed in extended; beyond the extended range, in the
// digits or in the scaling, the text is no number.
bool ValueOfParts(const RealParts& parts, Extended& result)
{
    try {
        Extended value = 0;
        // Builds the mantissa as a whole number from left to right and scales it once at the end,
        // so that short texts stay exact until the scaling.
        for (const char digit : parts.mantissa)
            value = Add(Mul(value, 10), static_cast<std::int32_t>(digit - '0'));
        value = Scale(value, parts.scale);
        // The result is assigned last, so a failure leaves the caller's value untouched.
        result = parts.negative ? -value : value;
    } catch (const EOverflow&) {
        return false;
    }
    return true;
}

bool ParseRealText(std::string_view text, Extended& result)
{
    RealParts parts;
    return ReadRealParts(text, parts) && ValueOfParts(parts, result);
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

RateDecimal ParseRateDecimal(const std::string& text)
{
    RealParts parts;
    Extended value = 0;
    // The value is computed just to apply ParseReal's range check and is then dropped, so both
    // functions accept the same texts.
    if (!ReadRealParts(text, parts) || !ValueOfParts(parts, value))
        throw EConvertError::NotReal(text);
    const std::size_t nonZero = parts.mantissa.find_first_not_of('0');
    RateDecimal decimal;
    // Leading zeros go but trailing ones stay, with the scale unchanged: "0.750" becomes digits
    // "750" at scale -3. A zero such as "0.00" has empty digits and keeps scale -2, so it can be
    // written out again with its decimals.
    decimal.digits = nonZero == std::string::npos ? std::string() : parts.mantissa.substr(nonZero);
    // "-0" loses its sign here, which CompareRates relies on.
    decimal.negative = parts.negative && !decimal.digits.empty();
    decimal.scale = parts.scale;
    return decimal;
}

std::optional<std::int32_t> ParseTenths(const std::string& text)
{
    std::size_t at = 0;
    std::int32_t whole = 0;
    // Takes at most three whole digits. A fourth stays unread and fails the end test below.
    while (at < text.size() && at < 3 && text[at] >= '0' && text[at] <= '9')
        whole = whole * 10 + (text[at++] - '0');
    if (at == 0)
        return std::nullopt;
    std::int32_t tenth = 0;
    if (at < text.size() && (text[at] == '.' || text[at] == DecimalSeparator())) {
        // Exactly one digit must follow the separator and end the text, so "35." and "35.25" are
        // rejected. The length test comes first and keeps the reads after it in bounds.
        if (at + 2 != text.size() || text[at + 1] < '0' || text[at + 1] > '9')
            return std::nullopt;
        tenth = text[at + 1] - '0';
        at += 2;
    }
    if (at != text.size())
        return std::nullopt;
    return whole * 10 + tenth;
}

Thousandths ParsePerCentThousandths(const std::string& text)
{
    using Fault = Thousandths::Fault;
    if (!text.ends_with('%'))
        return {Fault::NotPerCent, 0};
    const std::string number = text.substr(0, text.size() - 1);
    std::size_t at = 0;
    std::int64_t whole = 0;
    // The cap keeps a long run of digits from overflowing, and 1000 still ends up above the limit
    // of 100.
    for (; at < number.size() && IsDigit(number[at]); ++at)
        whole = std::min<std::int64_t>(whole * 10 + (number[at] - '0'), 1000);  // past 100 % is past it
    if (at == 0)
        return {Fault::NotPerCent, 0};
    std::int64_t thousandths = whole * 1000;
    if (at < number.size() && (number[at] == '.' || number[at] == DecimalSeparator())) {
        std::size_t digits = 0;
        std::int64_t fraction = 0;
        // Digits past the third are counted but not added, so the fraction stays small while the
        // count can still report too many.
        for (++at; at < number.size() && IsDigit(number[at]); ++at, ++digits)
            if (digits < 3)
                fraction = fraction * 10 + (number[at] - '0');
        // Malformed text is reported before excess decimals, and those before a value above 100:
        // "200.1234%" is TooManyDecimals.
        if (digits == 0 || at != number.size())
            return {Fault::NotPerCent, 0};
        if (digits > 3)
            return {Fault::TooManyDecimals, 0};
        // Pads the fraction to thousandths: in "2.2%" the 2 becomes 200, for a total of 2200.
        for (; digits < 3; ++digits)
            fraction *= 10;
        thousandths += fraction;
    }
    // Catches leftovers when there was no separator, as in "2x%".
    if (at != number.size())
        return {Fault::NotPerCent, 0};
    // Exactly 100 % is allowed; "100.001%" is the first value refused.
    if (thousandths > 100'000)
        return {Fault::AboveHundred, 0};
    return {Fault::None, static_cast<std::int32_t>(thousandths)};
}

}  // namespace hensai
