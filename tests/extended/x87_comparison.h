// The software extended type against the x87 itself, operand pair by
// operand pair: the same bits, or the same fault. Only where long double is
// the x87's type.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "calc/number/soft_extended.h"

static_assert(LDBL_MANT_DIG == 64, "compares against the x87's long double");

namespace hensai::x87 {

struct Bits {
    std::uint16_t signExponent;
    std::uint64_t significand;
    bool operator==(const Bits&) const = default;
};

inline long double ToHardware(Bits bits)
{
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &bits.significand, 8);
    std::memcpy(bytes + 8, &bits.signExponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline Bits FromHardware(long double value)
{
    Bits bits{};
    std::memcpy(&bits.significand, &value, 8);
    std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return bits;
}

inline Bits FromSoft(SoftExtended value) { return {value.SignExponent(), value.Significand()}; }
inline SoftExtended ToSoft(Bits bits) { return SoftExtended::FromBits(bits.signExponent, bits.significand); }

// Operands of every kind that matters: any bit pattern, next to powers of
// two, sparse ones whose sums and products fall exactly halfway, tiny and
// huge exponents, denormals, zeros of both signs, and doubles and integers.
class Operands {
public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    Bits Next()
    {
        Bits bits{};
        const bool negative = Below(2) == 0;
        std::int32_t biased = 0;
        std::uint64_t significand = 0;
        switch (Below(10)) {
        case 0:  // any valid pattern
            biased = static_cast<std::int32_t>(Below(32767));
            significand = random_() | (std::uint64_t{1} << 63);
            break;
        case 1:  // next to a power of two
            biased = Exponent();
            significand = Below(2) ? (std::uint64_t{1} << 63) + Below(4) : ~std::uint64_t{0} - Below(4);
            break;
        case 2:  // sparse: a few bits
        case 3:
            biased = Exponent();
            significand = std::uint64_t{1} << 63;
            for (int bit = static_cast<int>(Below(4)); bit > 0; --bit)
                significand |= std::uint64_t{1} << Below(64);
            break;
        case 4:  // halfway for a double: the 11 bits a double drops are 100…0
            biased = Exponent();
            significand = ((random_() | (std::uint64_t{1} << 63)) & ~std::uint64_t{0x7FF}) | 0x400;
            break;
        case 5:  // tiny or huge exponents, the double's denormal range among them
            biased = static_cast<std::int32_t>(Below(3) == 0   ? Below(80)
                                               : Below(2) == 0 ? 32766 - Below(80)
                                                               : 16383 - 1022 - Below(130));
            significand = random_() | (std::uint64_t{1} << 63);
            break;
        case 6:  // an extended denormal
            significand = random_() >> Below(64);
            significand &= ~(std::uint64_t{1} << 63);
            break;
        case 7:  // a double, its denormals too
            return FromHardware(static_cast<long double>(Double()));
        case 8:  // an integer
            return FromHardware(static_cast<long double>(Int32()));
        default:  // zero
            break;
        }
        if (biased == 0)
            significand &= ~(std::uint64_t{1} << 63);  // no pseudo-denormals: the x87 does not make them
        bits.signExponent = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased);
        bits.significand = significand;
        return bits;
    }

    double Double()
    {
        if (Below(4) == 0)
            return std::ldexp(static_cast<double>(random_() >> 11), static_cast<int>(Below(60)) - 1074 - 30);
        std::uint64_t bits = random_();
        if (((bits >> 52) & 0x7FF) == 0x7FF)
            bits &= ~(std::uint64_t{1} << 62);  // no infinities or NaNs
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    std::int32_t Int32()
    {
        switch (Below(4)) {
        case 0:
            return INT32_MIN + static_cast<std::int32_t>(Below(3));
        case 1:
            return INT32_MAX - static_cast<std::int32_t>(Below(3));
        default:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(random_()));
        }
    }

private:
    std::uint64_t Below(std::uint64_t bound) { return random_() % bound; }
    // Mostly near 1, where sums and products stay in range, sometimes anywhere.
    std::int32_t Exponent()
    {
        return static_cast<std::int32_t>(Below(4) == 0 ? 1 + Below(32766) : 16383 - 200 + Below(400));
    }

    std::mt19937_64 random_;
};

// The outcome of one operation: its bits, or the fault it raises.
struct Outcome {
    enum Fault { None, Overflow, ZeroDivide, Invalid } fault = None;
    Bits bits{};
    double stored = 0;
    bool flag = false;  // comparisons
    bool operator==(const Outcome& other) const
    {
        if (fault != other.fault)
            return false;
        return fault != None ||
               (bits == other.bits && std::memcmp(&stored, &other.stored, sizeof stored) == 0 && flag == other.flag);
    }
};

inline std::string Describe(Bits bits)
{
    std::ostringstream text;
    text << std::hex << "{0x" << bits.signExponent << ", 0x" << bits.significand << "}";
    return text.str();
}

template <typename Operation>
Outcome Soft(Operation operation)
{
    Outcome outcome;
    try {
        operation(outcome);
    } catch (const EOverflow&) {
        outcome.fault = Outcome::Overflow;
    } catch (const EZeroDivide&) {
        outcome.fault = Outcome::ZeroDivide;
    } catch (const EInvalidOp&) {
        outcome.fault = Outcome::Invalid;
    }
    return outcome;
}

inline Outcome Hardware(long double result)
{
    Outcome outcome;
    if (std::isinf(result))
        outcome.fault = Outcome::Overflow;
    outcome.bits = FromHardware(result);
    return outcome;
}

// Runs `pairs` operand pairs through every operation; hands each mismatch
// (a description) to `mismatch`, and stops after the first few.
inline std::int64_t CompareWithTheX87(std::uint64_t seed, std::int64_t pairs,
                                      const std::function<void(const std::string&)>& mismatch)
{
    Operands operands(seed);
    std::int64_t mismatches = 0;
    const auto check = [&](const char* name, Bits a, Bits b, const Outcome& soft, const Outcome& hardware) {
        if (soft == hardware || mismatches >= 20)
            return;
        ++mismatches;
        mismatch(std::string(name) + " of " + Describe(a) + " and " + Describe(b) + ": software " +
                 Describe(soft.bits) + " fault " + std::to_string(soft.fault) + ", x87 " + Describe(hardware.bits) +
                 " fault " + std::to_string(hardware.fault));
    };
    for (std::int64_t pair = 0; pair < pairs; ++pair) {
        const Bits a = operands.Next();
        const Bits b = operands.Next();
        const long double x = ToHardware(a);
        const long double y = ToHardware(b);
        const SoftExtended p = ToSoft(a);
        const SoftExtended q = ToSoft(b);

        check("add", a, b, Soft([&](Outcome& o) { o.bits = FromSoft(Add(p, q)); }), Hardware(x + y));
        check("sub", a, b, Soft([&](Outcome& o) { o.bits = FromSoft(Sub(p, q)); }), Hardware(x - y));
        check("mul", a, b, Soft([&](Outcome& o) { o.bits = FromSoft(Mul(p, q)); }), Hardware(x * y));
        Outcome quotient;
        if (y == 0)
            quotient.fault = x == 0 ? Outcome::Invalid : Outcome::ZeroDivide;
        else
            quotient = Hardware(x / y);
        check("div", a, b, Soft([&](Outcome& o) { o.bits = FromSoft(Div(p, q)); }), quotient);
        check("int", a, a, Soft([&](Outcome& o) { o.bits = FromSoft(Int(p)); }), Hardware(std::trunc(x)));

        Outcome stored;
        stored.stored = static_cast<double>(x);
        if (std::isinf(stored.stored))
            stored.fault = Outcome::Overflow;
        check("store", a, a, Soft([&](Outcome& o) { o.stored = Store(p); }), stored);

        Outcome ordered;
        ordered.flag = x < y;
        check("less", a, b, Soft([&](Outcome& o) { o.flag = p < q; }), ordered);
        Outcome equal;
        equal.flag = x == y;
        check("equal", a, b, Soft([&](Outcome& o) { o.flag = p == q; }), equal);

        const double d = operands.Double();
        check("widen double", a, a, Soft([&](Outcome& o) { o.bits = FromSoft(SoftExtended::FromDouble(d)); }),
              Hardware(static_cast<long double>(d)));
        const std::int32_t i = operands.Int32();
        check("widen int32", a, a, Soft([&](Outcome& o) { o.bits = FromSoft(SoftExtended::FromInt32(i)); }),
              Hardware(static_cast<long double>(i)));
    }
    return mismatches;
}

}  // namespace hensai::x87
