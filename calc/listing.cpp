/*
 * Builds the fixed-width lines of a payment listing and steps the month from one payment to the
 * next. A row is written left to right into one byte array: each Put function returns the end of
 * what it wrote, which is where the next field starts. Amounts are first rounded to whole numbers,
 * then written with grouped digits or, from 10^18 on, in scientific form.
 */
#include "calc/listing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "calc/extended.h"
#include "calc/separators.h"

namespace hensai {

namespace {

constexpr std::string_view kHeaderLine =
    "\x20\x89\xf1\x20\x28\x20\x20\x94\x4e\x2f\x8c\x8e\x29\x20\x20\x20"
    "\x20\x95\xd4\x8d\xcf\x8a\x7a\x20\x20\x20\x20\x97\x98\x91\xa7\x95"
    "\xaa\x20\x20\x20\x20\x8c\xb3\x8b\xe0\x95\xaa\x20\x20\x20\x20\x95"
    "\xd4\x8d\xcf\x91\x8d\x8a\x7a\x20\x20\x20\x20\x20\x20\x20\x20\x8e"
    "\x63\x8a\x7a";
// A row whose fields all fit is 67 bytes too: 3 + 2 + 4 + 1 + 2 + 1 for the number and date, then
// three amounts of 10 and two of 12.
static_assert(kHeaderLine.size() == 67);

// Room for any field: the longest amount is "-1.79769313486231571E308".
constexpr std::size_t kFieldCapacity = 32;

// Writes text right-aligned in a field of at least `width` bytes; returns the end.
char* PutField(char* out, std::string_view text, std::size_t width)
{
    // A text longer than the width is written whole, not cut, and pushes the later fields right; a
    // width of 0 adds no padding.
    if (text.size() < width) {
        std::memset(out, ' ', width - text.size());
        out += width - text.size();
    }
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* PutInteger(char* out, std::int32_t value, std::size_t width)
{
    char buffer[kFieldCapacity];
    const auto result = std::to_chars(buffer, buffer + kFieldCapacity, value);
    return PutField(out, {buffer, static_cast<std::size_t>(result.ptr - buffer)}, width);
}

// Whole yen below 10^18 in magnitude: digits grouped in threes from the right.
std::string_view GroupedText(std::int64_t value, char (&buffer)[kFieldCapacity])
{
    const char group = GroupSeparator();
    // Negating in unsigned arithmetic is defined even for the smallest int64, whose magnitude no
    // int64 can hold.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* const end = buffer + kFieldCapacity;
    char* p = end;
    // Filled from the back: with a comma, 1234567 gives ",567", then ",234", and the loop below
    // adds the 1. Eighteen digits, five separators and a sign take 24 of the 32 bytes.
    while (magnitude >= 1000) {
        unsigned three = static_cast<unsigned>(magnitude % 1000);
        magnitude /= 1000;
        p -= 4;
        p[0] = group;
        p[1] = static_cast<char>('0' + three / 100);
        p[2] = static_cast<char>('0' + three / 10 % 10);
        p[3] = static_cast<char>('0' + three % 10);
    }
    // Runs at least once, so that zero gives "0".
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    return {p, static_cast<std::size_t>(end - p)};
}

// From 10^18 on: 18 significant digits, trailing zeros dropped, "E" and the power.
std::string_view ScientificText(double value, char (&buffer)[kFieldCapacity])
{
    // %Le gives the correctly rounded digits; the locale's decimal point in
    // its output is skipped, only the digits and the exponent are taken.
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17Le", static_cast<Extended>(std::fabs(value)));
    const std::string_view text(printed);
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    // The first digit is kept, so 10^18 becomes "1E18" with no separator.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);

    std::string result;
    if (value < 0)
        result += '-';
    result += digits[0];
    if (digits.size() > 1) {
        result += DecimalSeparator();
        result.append(digits, 1);
    }
    result += 'E';
    result += std::to_string(exponent);
    result.copy(buffer, result.size());
    return {buffer, result.size()};
}

std::string_view AmountText(double amount, char (&buffer)[kFieldCapacity])
{
    const double whole = std::round(amount);  // halves away from zero
    // Below this limit the cast fits an int64. An amount of -0.4 rounds to -0, casts to 0 and so
    // shows no minus sign.
    if (std::fabs(whole) < 1e18)
        return GroupedText(static_cast<std::int64_t>(whole), buffer);
    return ScientificText(whole, buffer);
}

char* PutAmount(char* out, double amount, std::size_t width)
{
    char buffer[kFieldCapacity];
    return PutField(out, AmountText(amount, buffer), width);
}

}  // namespace

std::string_view MakeHeaderLine() { return kHeaderLine; }

RowLine MakeRowLine(std::int32_t number, std::int32_t year, std::int32_t month, double payment, double interest,
                    double principal, double total, double balance)
{
    RowLine line;
    char* p = line.bytes_;
    // Number 1, year 2024 and month 5 give "  1 (2024/ 5)": the month is padded with a space, not
    // a zero.
    p = PutInteger(p, number, 3);
    p = PutField(p, " (", 0);
    p = PutInteger(p, year, 4);
    p = PutField(p, "/", 0);
    p = PutInteger(p, month, 2);
    p = PutField(p, ")", 0);
    p = PutAmount(p, payment, 10);
    p = PutAmount(p, interest, 10);
    p = PutAmount(p, principal, 10);
    p = PutAmount(p, total, 12);
    p = PutAmount(p, balance, 12);
    // Measured from the end pointer, because a field wider than its column makes the row longer
    // than 67 bytes.
    line.size_ = static_cast<std::size_t>(p - line.bytes_);
    return line;
}

std::string FormatAmount(double amount)
{
    char buffer[kFieldCapacity];
    return std::string(AmountText(amount, buffer));
}

YearMonth NextPaymentMonth(std::int32_t year, std::int32_t month, std::int32_t kubunKaisuu)
{
    if (kubunKaisuu == 2) {
        // Six months on: month 10 of one year leads to month 4 of the next. AddInt raises
        // EIntOverflow if the year cannot go higher.
        if (month >= 7)
            return {AddInt(year, 1), SubInt(month, 6)};
        return {year, AddInt(month, 6)};
    }
    if (month >= 12)
        return {AddInt(year, 1), 1};
    return {year, AddInt(month, 1)};
}

}  // namespace hensai
