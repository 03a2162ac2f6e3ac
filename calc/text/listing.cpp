#include "calc/text/listing.h"

#include "calc/number/bits.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace hensai {

namespace {

constexpr std::string_view kHeaderLine =
    "\x20\x89\xf1\x20\x28\x20\x20\x94\x4e\x2f\x8c\x8e\x29\x20\x20\x20"
    "\x20\x95\xd4\x8d\xcf\x8a\x7a\x20\x20\x20\x20\x97\x98\x91\xa7\x95"
    "\xaa\x20\x20\x20\x20\x8c\xb3\x8b\xe0\x95\xaa\x20\x20\x20\x20\x95"
    "\xd4\x8d\xcf\x91\x8d\x8a\x7a\x20\x20\x20\x20\x20\x20\x20\x20\x8e"
    "\x63\x8a\x7a";
static_assert(kHeaderLine.size() == 67);

// "000" to "999".
constexpr auto kThreeDigits = [] {
    std::array<char, 3000> digits{};
    for (int i = 0; i < 1000; ++i) {
        digits[3 * i] = static_cast<char>('0' + i / 100);
        digits[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
        digits[3 * i + 2] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

constexpr auto kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

int DigitCount(std::uint64_t value)
{
    // bit_width × log10(2), corrected by one comparison.
    value |= 1;  // zero has one digit too
    const int guess = (std::bit_width(value) * 1233) >> 12;
    return guess + (value >= kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Room before a text of `size` bytes in a field of at least `width`: spaces,
// written as one fixed-size store (fields are at most 12 wide).
char* PutPadding(char* out, std::size_t size, std::size_t width)
{
    std::memset(out, ' ', 16);
    return size < width ? out + (width - size) : out;
}

// Writes the magnitude's digits backwards, ending at `end`, with `group`
// between groups of three when it is not 0; returns the first digit.
char* PutDigitsBackwards(char* end, std::uint64_t magnitude, char group)
{
    char* p = end;
    while (magnitude >= 1000) {
        p -= 3;
        std::memcpy(p, &kThreeDigits[3 * (magnitude % 1000)], 3);
        if (group != 0)
            *--p = group;
        magnitude /= 1000;
    }
    const char* digits = &kThreeDigits[3 * magnitude];
    const int count = magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1;
    p -= count;
    std::memcpy(p, digits + 3 - count, static_cast<std::size_t>(count));
    return p;
}

// A whole number right-aligned in its field, grouped in threes by `group`
// unless that is 0.
char* PutWhole(char* out, std::int64_t value, std::size_t width, char group)
{
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int digits = DigitCount(magnitude);
    const std::size_t size =
        static_cast<std::size_t>(digits + (group != 0 ? (digits - 1) / 3 : 0) + (negative ? 1 : 0));
    out = PutPadding(out, size, width);
    char* const end = out + size;
    char* const first = PutDigitsBackwards(end, magnitude, group);
    if (negative)
        first[-1] = '-';
    return end;
}

// From 10^18 on: 18 significant digits, trailing zeros dropped, "E" and the power.
std::string ScientificText(double value, char decimal)
{
    // %e gives the correctly rounded digits; the locale's decimal point in
    // its output is skipped, only the digits and the exponent are taken.
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17e", std::fabs(value));
    const std::string_view text(printed);
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);

    std::string result;
    if (value < 0)
        result += '-';
    result += digits[0];
    if (digits.size() > 1) {
        result += decimal;
        result.append(digits, 1);
    }
    result += 'E';
    result += std::to_string(exponent);
    return result;
}

char* PutInteger(char* out, std::int32_t value, std::size_t width) { return PutWhole(out, value, width, 0); }

// Rounded to whole yen, an exact half away from zero. Below 10^18 the
// fraction is exact: amount and its truncation share their binary exponent,
// and from 2^52 on every double is whole.
std::int64_t RoundedYen(double amount)
{
    std::int64_t whole = static_cast<std::int64_t>(amount);
    const double fraction = amount - static_cast<double>(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

char* PutAmount(char* out, double amount, std::size_t width, const Separators& separators)
{
    // No double lies between 10^18 - 0.5 and 10^18: the test needs no rounding.
    if (std::fabs(amount) < 1e18)
        return PutWhole(out, RoundedYen(amount), width, separators.group);
    const std::string text = ScientificText(amount, separators.decimal);
    out = PutPadding(out, text.size(), width);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

std::string_view MakeHeaderLine() { return kHeaderLine; }

std::string_view HeaderLineUtf8() { return " 回 (  年/月)    返済額    利息分    元金分    返済総額        残額"; }

RowLine MakeRowLine(std::int32_t number, std::int32_t year, std::int32_t month, double payment, double interest,
                    double principal, double total, double balance)
{
    return MakeRowLine({number, year, month, payment, interest, principal, total, balance}, CurrentSeparators());
}

RowLine MakeRowLine(const ListingRow& row, const Separators& separators)
{
    RowLine line;
    line.size_ = static_cast<std::size_t>(PutRowLine(line.bytes_, row, separators) - line.bytes_);
    return line;
}

char* PutRowLine(char* out, const ListingRow& row, const Separators& separators)
{
    out = PutInteger(out, row.number, 3);
    *out++ = ' ';
    *out++ = '(';
    out = PutInteger(out, row.year, 4);
    *out++ = '/';
    out = PutInteger(out, row.month, 2);
    *out++ = ')';
    out = PutAmount(out, row.payment, 10, separators);
    out = PutAmount(out, row.interest, 10, separators);
    out = PutAmount(out, row.principal, 10, separators);
    out = PutAmount(out, row.total, 12, separators);
    return PutAmount(out, row.balance, 12, separators);
}

char* PutPlainInteger(char* out, std::int32_t value) { return PutWhole(out, value, 0, 0); }

// Every digit of a double that is a whole number (all from 2^53 on): its
// significand doubled as its exponent says, in base 10^9.
char* PutWholeDouble(char* out, double amount)
{
    const std::uint64_t bits = BitsOf(amount);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    if (amount < 0)
        *out++ = '-';
    std::vector<std::uint32_t> limbs;  // least significant first
    for (; significand > 0; significand /= 1'000'000'000)
        limbs.push_back(static_cast<std::uint32_t>(significand % 1'000'000'000));
    for (int i = 0; i < exponent; ++i) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint32_t doubled = limb * 2 + carry;
            carry = doubled >= 1'000'000'000 ? 1 : 0;
            limb = doubled - carry * 1'000'000'000;
        }
        if (carry != 0)
            limbs.push_back(carry);
    }
    out += std::snprintf(out, 16, "%u", limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;)
        out += std::snprintf(out, 16, "%09u", limbs[i]);
    return out;
}

char* PutPlainAmount(char* out, double amount)
{
    if (std::fabs(amount) < 1e18)
        return PutWhole(out, RoundedYen(amount), 0, 0);
    // Whole already: every digit of the value.
    return PutWholeDouble(out, amount);
}

char* PutFormattedAmount(char* out, double amount, const Separators& separators)
{
    return PutAmount(out, amount, 0, separators);
}

std::string FormatAmount(double amount) { return FormatAmount(amount, CurrentSeparators()); }

std::string FormatAmount(double amount, const Separators& separators)
{
    char text[kMaxRowLineSize + kRowLineSlack];
    return std::string(text, PutAmount(text, amount, 0, separators));
}

std::string PlainAmount(double amount)
{
    char text[kMaxPlainAmountSize + kRowLineSlack];
    return std::string(text, PutPlainAmount(text, amount));
}

std::string PercentOfTenths(std::int64_t tenths)
{
    // The magnitude's digits: the tenth of a figure below 0 takes no sign of its own.
    const std::uint64_t magnitude = tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10) + " %";
}

}  // namespace hensai
