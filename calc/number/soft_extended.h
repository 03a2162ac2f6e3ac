// The x87's 80-bit extended arithmetic in software, bit for bit: a 64-bit
// significand with an explicit integer bit, a 15-bit exponent with
// denormals below it, every result rounded once to nearest, ties to even,
// as the x87 does them at 64-bit precision with its exceptions masked. Only
// integer arithmetic (64-bit words and unsigned __int128), for processors
// whose long double is not the x87's.
//
// A result beyond the extended range raises EOverflow; division by zero
// EZeroDivide, and 0 / 0 EInvalidOp: the program's checks, not infinities.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <utility>

#include "calc/number/bits.h"
#include "calc/number/errors.h"

namespace hensai {

class SoftExtended {
public:
    __extension__ using Wide = unsigned __int128;

    static constexpr std::int32_t kMinExponent = -16382;  // of the smallest normal number
    static constexpr std::int32_t kMaxExponent = 16383;

    constexpr SoftExtended() = default;

    // In the x87's layout: sign and biased exponent, and the significand with its integer bit.
    static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        SoftExtended x;
        x.negative_ = (signExponent & 0x8000) != 0;
        const std::int32_t biased = signExponent & 0x7FFF;
        x.exponent_ = biased == 0 ? kMinExponent : biased - 16383;
        x.significand_ = significand;
        return x;
    }
    constexpr std::uint16_t SignExponent() const
    {
        const bool normal = (significand_ >> 63) != 0;
        return static_cast<std::uint16_t>((negative_ ? 0x8000 : 0) | (normal ? exponent_ + 16383 : 0));
    }
    constexpr std::uint64_t Significand() const { return significand_; }

    static SoftExtended FromDouble(double value)
    {
        const auto bits = BitsOf(value);
        const bool negative = (bits >> 63) != 0;
        const auto field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
        if (field == 0) [[unlikely]] {
            const std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
            if (mantissa == 0)
                return Zero(negative);
            // A double's denormal is a normal extended number.
            const int shift = std::countl_zero(mantissa);
            return Make(negative, -1074 + 63 - shift, mantissa << shift);
        }
        return Make(negative, field - 1023, (bits << 11) | (std::uint64_t{1} << 63));
    }

    static SoftExtended FromInt32(std::int32_t value)
    {
        const std::uint64_t magnitude =
            value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                      : static_cast<std::uint64_t>(value);
        if (magnitude == 0)
            return Zero(false);
        const int shift = std::countl_zero(magnitude);
        return Make(value < 0, 63 - shift, magnitude << shift);
    }

    friend SoftExtended operator-(SoftExtended x)
    {
        x.negative_ = !x.negative_;
        return x;
    }

    friend SoftExtended Add(SoftExtended a, SoftExtended b) { return Sum(a, b); }
    friend SoftExtended Sub(SoftExtended a, SoftExtended b) { return Sum(a, -b); }

    friend SoftExtended Mul(SoftExtended a, SoftExtended b)
    {
        const bool negative = a.negative_ != b.negative_;
        if (a.IsZero() || b.IsZero())
            return Zero(negative);
        const Unpacked x = a.Unpack();
        const Unpacked y = b.Unpack();
        Wide product = static_cast<Wide>(x.significand) * y.significand;  // from 2^126 to below 2^128
        std::int32_t exponent = x.exponent + y.exponent + 1;
        if ((product >> 127) == 0) {
            product <<= 1;
            --exponent;
        }
        return RoundPack(negative, exponent, product);
    }

    friend SoftExtended Div(SoftExtended a, SoftExtended b)
    {
        if (b.IsZero()) {
            if (a.IsZero())
                throw EInvalidOp();
            throw EZeroDivide();
        }
        const bool negative = a.negative_ != b.negative_;
        if (a.IsZero())
            return Zero(negative);
        const Unpacked x = a.Unpack();
        const Unpacked y = b.Unpack();
        // floor(x / y × 2^126) in two steps of 63 bits; x / y lies between 1/2 and 2.
        const Wide first = static_cast<Wide>(x.significand) << 63;
        const Wide high = first / y.significand;
        const Wide second = (first % y.significand) << 63;
        Wide quotient = (high << 63) | (second / y.significand);
        if (second % y.significand != 0)
            quotient |= 1;  // what is left only says "more"
        std::int32_t exponent = x.exponent - y.exponent;
        const int shift = std::countl_zero(static_cast<std::uint64_t>(quotient >> 64));  // 1 or 2
        quotient <<= shift;
        exponent -= shift - 1;
        return RoundPack(negative, exponent, quotient);
    }

    // Truncation toward zero; whole numbers stay as they are.
    friend SoftExtended Int(SoftExtended x)
    {
        if (x.IsZero() || (x.significand_ >> 63) == 0 || x.exponent_ < 0)
            return Zero(x.negative_);
        if (x.exponent_ >= 63)
            return x;
        x.significand_ &= ~((std::uint64_t{1} << (63 - x.exponent_)) - 1);
        return x;
    }

    // Rounded to the nearest double, ties to even, into the double's
    // denormals too; beyond the double range raises EOverflow.
    friend double Store(SoftExtended x)
    {
        const std::uint64_t sign = x.negative_ ? std::uint64_t{1} << 63 : 0;
        if (x.IsZero())
            return DoubleOf(sign);
        const Unpacked u = x.Unpack();
        // Below 2^1023 and a normal double: one test for the common case.
        const auto biased = static_cast<std::uint32_t>(u.exponent + 1022);
        if (biased < 2045) [[likely]] {
            // The 53 bits kept, plus one when the 11 dropped round up; a carry
            // out of them steps the exponent field, as the bits add up.
            const std::uint64_t bits = (std::uint64_t{biased} << 52) + RoundedShift(u.significand, 11);
            return DoubleOf(sign | bits);
        }
        if (u.exponent > 1023)
            throw EOverflow();
        if (u.exponent == 1023) {
            const std::uint64_t bits = (std::uint64_t{2045} << 52) + RoundedShift(u.significand, 11);
            if ((bits >> 52) >= 0x7FF)
                throw EOverflow();  // rounded up to 2^1024
            return DoubleOf(sign | bits);
        }
        // A double's denormal: whole multiples of 2^-1074.
        const std::int32_t shift = -1011 - u.exponent;  // 12 or more
        if (shift > 64)
            return DoubleOf(sign);  // below half the smallest denormal
        const Wide scaled = static_cast<Wide>(u.significand) << 64 >> shift;
        std::uint64_t mantissa = static_cast<std::uint64_t>(scaled >> 64);
        if (RoundsUp(static_cast<std::uint64_t>(scaled), std::uint64_t{1} << 63, mantissa))
            ++mantissa;  // may reach 2^52, the smallest normal double, as its bits say
        return DoubleOf(sign | mantissa);
    }

    friend bool operator==(SoftExtended a, SoftExtended b)
    {
        if (a.IsZero() || b.IsZero())
            return a.IsZero() && b.IsZero();
        return a.negative_ == b.negative_ && a.exponent_ == b.exponent_ && a.significand_ == b.significand_;
    }

    friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b)
    {
        if (a.IsZero() && b.IsZero())
            return std::partial_ordering::equivalent;
        const int signA = a.IsZero() ? 0 : a.negative_ ? -1 : 1;
        const int signB = b.IsZero() ? 0 : b.negative_ ? -1 : 1;
        if (signA != signB || signA == 0)
            return signA <=> signB;
        // Same sign: denormals all share the smallest exponent, so exponent
        // then significand orders the magnitudes.
        const auto magnitude = a.exponent_ != b.exponent_ ? a.exponent_ <=> b.exponent_ : a.significand_ <=> b.significand_;
        return signA > 0 ? std::partial_ordering(magnitude) : 0 <=> magnitude;
    }

private:
    // A nonzero value with its integer bit set, its exponent unbounded below.
    struct Unpacked {
        std::int32_t exponent;
        std::uint64_t significand;
    };

    static constexpr SoftExtended Make(bool negative, std::int32_t exponent, std::uint64_t significand)
    {
        SoftExtended x;
        x.negative_ = negative;
        x.exponent_ = exponent;
        x.significand_ = significand;
        return x;
    }
    static constexpr SoftExtended Zero(bool negative) { return Make(negative, kMinExponent, 0); }

    constexpr bool IsZero() const { return significand_ == 0; }

    Unpacked Unpack() const
    {
        if ((significand_ >> 63) != 0) [[likely]]
            return {exponent_, significand_};
        const int shift = std::countl_zero(significand_);  // a denormal's
        return {exponent_ - shift, significand_ << shift};
    }

    // (significand × 2^64) shifted right by `count`, the bits shifted out
    // jammed into the lowest bit.
    static Wide AlignedJam(std::uint64_t significand, std::int32_t count)
    {
        if (count < 64) [[likely]]
            return static_cast<Wide>(significand) << (64 - count);  // nothing is lost
        if (count < 128) {
            const int right = count - 64;
            const bool lost = right != 0 && (significand << (64 - right)) != 0;
            return static_cast<Wide>((significand >> right) | (lost ? 1 : 0));
        }
        return significand != 0 ? 1 : 0;
    }

    // Rounding to nearest, ties to even, of a value whose dropped part is
    // `rest` against `half` of the last kept unit.
    static constexpr bool RoundsUp(std::uint64_t rest, std::uint64_t half, std::uint64_t kept)
    {
        return rest > half || (rest == half && (kept & 1) != 0);
    }

    // value >> count (1 to 63), rounded to nearest with ties to even, without
    // a branch on the dropped bits (which would be mispredicted half the time);
    // may give 2^(64 - count).
    static std::uint64_t RoundedShift(std::uint64_t value, int count)
    {
        const std::uint64_t half = std::uint64_t{1} << (count - 1);
        const std::uint64_t kept = value >> count;
        const std::uint64_t rest = value & ((half << 1) - 1);
        // Up when rest + (half - 1 + odd) carries past the dropped bits.
        return kept + ((rest + (half - 1) + (kept & 1)) >> count);
    }

    static Wide ShiftRightJam(Wide value, std::int32_t count)
    {
        if (count >= 128)
            return value != 0 ? 1 : 0;
        const Wide shifted = value >> count;
        return (shifted << count) != value ? shifted | 1 : shifted;
    }

    // The value significand × 2^(exponent − 127), the significand's top bit
    // set and anything beyond its 128 bits jammed into its lowest, rounded
    // once to the extended format: denormal below its range, EOverflow above.
    static SoftExtended RoundPack(bool negative, std::int32_t exponent, Wide significand)
    {
        if (exponent < kMinExponent) [[unlikely]] {
            significand = ShiftRightJam(significand, kMinExponent - exponent);
            exponent = kMinExponent;
        }
        return RoundPack(negative, exponent, static_cast<std::uint64_t>(significand >> 64),
                         static_cast<std::uint64_t>(significand));
    }

    // The same with the significand as its high and low words, in range.
    static SoftExtended RoundPack(bool negative, std::int32_t exponent, std::uint64_t kept, std::uint64_t rest)
    {
        // Up when the dropped word plus (2^63 - 1 + odd) carries: no branch on
        // the dropped bits, which would be mispredicted half the time.
        std::uint64_t ignored;
        const bool up = __builtin_add_overflow(rest, (std::uint64_t{1} << 63) - 1 + (kept & 1), &ignored);
        kept += up;
        if (kept == 0 && up) [[unlikely]] {  // carried out of the top bit
            kept = std::uint64_t{1} << 63;
            ++exponent;
        }
        if (exponent > kMaxExponent) [[unlikely]]
            throw EOverflow();
        return Make(negative, exponent, kept);
    }

    static SoftExtended Sum(SoftExtended a, SoftExtended b)
    {
        if (a.IsZero() || b.IsZero()) {
            if (!b.IsZero())
                return b;
            if (!a.IsZero())
                return a;
            return Zero(a.negative_ && b.negative_);  // -0 only from -0 + -0
        }
        Unpacked x = a.Unpack();
        Unpacked y = b.Unpack();
        bool negative = a.negative_;
        if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
            std::swap(x, y);
            negative = b.negative_;
        }
        const std::int32_t apart = x.exponent - y.exponent;
        // Most sums: the smaller within a word of the larger, done in words.
        if (apart > 0 && apart < 64 && x.exponent - 1 > kMinExponent) [[likely]] {
            const std::uint64_t high = y.significand >> apart;
            const std::uint64_t low = y.significand << (64 - apart);
            if (a.negative_ == b.negative_) {
                std::uint64_t kept;
                if (!__builtin_add_overflow(x.significand, high, &kept))
                    return RoundPack(negative, x.exponent, kept, low);
                // Carried: one place right, the bit shifted out jammed in.
                return RoundPack(negative, x.exponent + 1, (kept >> 1) | (std::uint64_t{1} << 63),
                                 (kept << 63) | (low >> 1) | (low & 1));
            }
            if (apart < 2)
                return SumWide(negative, x, y, false);
            // At most one place of cancellation, the smaller being under a quarter of the larger.
            std::uint64_t kept = x.significand - high - (low != 0 ? 1 : 0);
            std::uint64_t rest = std::uint64_t{0} - low;
            if ((kept >> 63) == 0) {
                kept = (kept << 1) | (rest >> 63);
                rest <<= 1;
                return RoundPack(negative, x.exponent - 1, kept, rest);
            }
            return RoundPack(negative, x.exponent, kept, rest);
        }
        return SumWide(negative, x, y, a.negative_ == b.negative_);
    }

    // x + y or x - y for |x| ≥ |y|, in 128 bits.
    static SoftExtended SumWide(bool negative, Unpacked x, Unpacked y, bool add)
    {
        const Wide larger = static_cast<Wide>(x.significand) << 64;
        const Wide smaller = AlignedJam(y.significand, x.exponent - y.exponent);
        if (add) {
            Wide sum = larger + smaller;
            std::int32_t exponent = x.exponent;
            if (sum < larger) {  // carried out of the top bit
                sum = (sum >> 1) | (sum & 1) | (Wide{1} << 127);
                ++exponent;
            }
            return RoundPack(negative, exponent, sum);
        }
        Wide difference = larger - smaller;
        if (difference == 0)
            return Zero(false);  // x - x is +0 when rounding to nearest
        const auto high = static_cast<std::uint64_t>(difference >> 64);
        const int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(difference));
        return RoundPack(negative, x.exponent - shift, difference << shift);
    }

    std::uint64_t significand_ = 0;  // the integer bit is bit 63; clear for denormals and zero
    std::int32_t exponent_ = kMinExponent;
    bool negative_ = false;
};

}  // namespace hensai
