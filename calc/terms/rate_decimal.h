// A rate text as the rate box's conversion reads it before it scales: the
// sign, every digit of the mantissa as one whole number, and the power of
// ten. Rises of the rate are summed on these exactly, as decimals, so that
// however many follow one another no binary fraction creeps in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hensai {

struct RateDecimal {
    bool negative = false;   // never for 0
    std::string digits;      // the mantissa without leading zeros; empty for 0
    std::int32_t scale = 0;  // the power of ten the mantissa is scaled by

    bool IsZero() const { return digits.empty(); }
};

// The most digits a sum's mantissa may have: it must fit 64 bits.
constexpr std::size_t kRateDigits = 19;

// The exact sum, the two brought to the finer scale; none when its
// mantissa needs more than kRateDigits digits.
std::optional<RateDecimal> SumOfRates(const RateDecimal& a, const RateDecimal& b);

// Below 0, 0 or above 0 as a is below, equal to or above b in value ("1.50" equals "1.5").
int CompareRates(const RateDecimal& a, const RateDecimal& b);

// The decimal written out in digits and the process's decimal separator,
// with its own scale: "1.00", "20", "-0.25", "0.000".
std::string RateText(const RateDecimal& decimal);

// The same in a few bytes, for a schedule's state: a mantissa that fits
// 64 bits, or, for a rate text's decimal wider than that, where it is kept.
struct CompactRate {
    std::uint64_t mantissa = 0;
    std::int32_t scale = 0;
    // -1: the value above; otherwise the index of the wide decimal it stands for.
    std::int32_t wide : 31 = -1;
    bool negative : 1 = false;
};
// The decimal in a compact form when its mantissa fits, else none.
std::optional<CompactRate> Compacted(const RateDecimal& decimal);
RateDecimal Expanded(const CompactRate& rate);
// The decimal as a state keeps it: compact when it fits, else the index of
// a copy added to `wide`.
CompactRate KeptRate(const RateDecimal& decimal, std::vector<RateDecimal>& wide);

}  // namespace hensai
