/*
 * Does exact decimal arithmetic on rates held as a sign, a digit string and a power of ten. Sums
 * and comparisons first bring both operands to a common scale and then work on the digit strings
 * alone. The helpers depend on digits without leading zeros and on zero being the empty string.
 * The compact form packs the same decimal into integers for storage, and decimals too long for
 * that go into a list owned by the caller.
 */
#include "calc/terms/rate_decimal.h"

#include <algorithm>

#include "calc/terms/separators.h"

namespace hensai {

namespace {

// The digits with `zeros` zeros after them: the mantissa at a scale finer by that.
std::string Widened(const std::string& digits, std::int64_t zeros)
{
    // Zero stays empty instead of becoming a run of zeros, which would break the length
    // comparison.
    return digits.empty() ? digits : digits + std::string(static_cast<std::size_t>(zeros), '0');
}

// Magnitudes as digit strings without leading zeros.
int CompareMagnitudes(const std::string& a, const std::string& b)
{
    // Without leading zeros the longer string is the larger number, and strings of equal length
    // order as text just as they do as numbers.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

std::string AddMagnitudes(const std::string& a, const std::string& b)
{
    std::string sum;
    int carry = 0;
    // Works from the last digit and runs on while a carry is left, so "95" + "7" grows to "102".
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int digit = x + y + carry;
        sum += static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    std::reverse(sum.begin(), sum.end());
    return sum;
}

// a − b for a ≥ b, without leading zeros.
std::string SubtractMagnitudes(const std::string& a, const std::string& b)
{
    std::string difference;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int digit = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = digit < 0 ? 1 : 0;
        difference += static_cast<char>('0' + digit + 10 * borrow);
    }
    // The digits are still reversed here, so the zeros at the back are the leading ones. Equal
    // operands leave an empty string, which is zero.
    while (!difference.empty() && difference.back() == '0')
        difference.pop_back();
    std::reverse(difference.begin(), difference.end());
    return difference;
}

// Both decimals' mantissas at the finer of their scales.
struct Aligned {
    std::string a;
    std::string b;
    std::int32_t scale;
};
Aligned Align(const RateDecimal& a, const RateDecimal& b)
{
    // For 1.5 (15 at -1) and 0.25 (25 at -2) the common scale is -2 and the mantissas become "150"
    // and "25".
    const std::int32_t scale = std::min(a.scale, b.scale);
    // The scales are subtracted in 64 bits so that the difference cannot overflow.
    return {Widened(a.digits, std::int64_t{a.scale} - scale), Widened(b.digits, std::int64_t{b.scale} - scale), scale};
}

}  // namespace

std::optional<RateDecimal> SumOfRates(const RateDecimal& a, const RateDecimal& b)
{
    const Aligned aligned = Align(a, b);
    RateDecimal sum;
    sum.scale = aligned.scale;
    if (a.negative == b.negative) {
        sum.digits = AddMagnitudes(aligned.a, aligned.b);
        sum.negative = a.negative;
    } else {
        const int order = CompareMagnitudes(aligned.a, aligned.b);
        // Opposite signs subtract the smaller magnitude from the larger, as SubtractMagnitudes
        // requires, and the sum takes the sign of the larger.
        sum.digits = order >= 0 ? SubtractMagnitudes(aligned.a, aligned.b) : SubtractMagnitudes(aligned.b, aligned.a);
        sum.negative = order >= 0 ? a.negative : b.negative;
    }
    // Zero must not be negative, or CompareRates would put it below a plain zero.
    if (sum.digits.empty())
        sum.negative = false;
    if (sum.digits.size() > kRateDigits)
        return std::nullopt;
    return sum;
}

int CompareRates(const RateDecimal& a, const RateDecimal& b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    const Aligned aligned = Align(a, b);
    const int order = CompareMagnitudes(aligned.a, aligned.b);
    // Among negative rates the larger magnitude is the lower rate.
    return a.negative ? -order : order;
}

std::string RateText(const RateDecimal& decimal)
{
    std::string text = decimal.negative ? "-" : "";
    if (decimal.scale >= 0)
        return text + (decimal.IsZero() ? "0" : Widened(decimal.digits, decimal.scale));
    // At least one digit before the separator: "0.75", not ".75".
    const auto fraction = static_cast<std::size_t>(-std::int64_t{decimal.scale});
    std::string digits = decimal.IsZero() ? "0" : decimal.digits;
    // Digits "75" at scale -2 become "075" and so "0.75"; zero at scale -3 becomes "0000" and so
    // "0.000".
    if (digits.size() <= fraction)
        digits.insert(0, fraction + 1 - digits.size(), '0');
    return text + digits.substr(0, digits.size() - fraction) + DecimalSeparator() +
           digits.substr(digits.size() - fraction);
}

std::optional<CompactRate> Compacted(const RateDecimal& decimal)
{
    // The largest 19-digit number is below 2^64, so the loop below cannot overflow.
    if (decimal.digits.size() > kRateDigits)
        return std::nullopt;
    CompactRate rate;
    for (const char digit : decimal.digits)
        rate.mantissa = rate.mantissa * 10 + static_cast<std::uint64_t>(digit - '0');
    rate.scale = decimal.scale;
    rate.negative = decimal.negative;
    return rate;
}

// Reads the mantissa and not the wide index, so a rate whose index is not -1 has to be looked up
// in its list instead.
RateDecimal Expanded(const CompactRate& rate)
{
    RateDecimal decimal;
    decimal.digits = rate.mantissa == 0 ? std::string() : std::to_string(rate.mantissa);
    decimal.scale = rate.scale;
    decimal.negative = rate.negative && rate.mantissa != 0;
    return decimal;
}

CompactRate KeptRate(const RateDecimal& decimal, std::vector<RateDecimal>& wide)
{
    if (const auto compact = Compacted(decimal))
        return *compact;
    CompactRate kept;
    // The size before the push is the index of the new copy. Entries must not be removed or
    // reordered while a kept rate refers to them.
    kept.wide = static_cast<std::int32_t>(wide.size());
    wide.push_back(decimal);
    return kept;
}

}  // namespace hensai
