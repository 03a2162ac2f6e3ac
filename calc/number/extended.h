// Checked 80-bit extended arithmetic and checked 32-bit integer arithmetic.
//
// Extended is the x87's extended format: a 64-bit significand, round to
// nearest with ties to even. Doubles and int32 values widen to it exactly;
// each operation rounds once to the 64-bit significand; only Store rounds to
// double. Faults raise the program's error kinds instead of producing
// infinities or NaNs. Where long double is the x87's own type (x86, unless
// HENSAI_SOFT_EXTENDED asks otherwise) the hardware does the work; elsewhere
// SoftExtended does the same bit for bit.
#pragma once

#include <cfloat>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>

#include "calc/number/errors.h"

#if defined(HENSAI_SOFT_EXTENDED) || LDBL_MANT_DIG != 64 || !(defined(__x86_64__) || defined(__i386__))
#define HENSAI_EXTENDED_IN_SOFTWARE 1
#include "calc/number/soft_extended.h"
#endif

namespace hensai {

#if HENSAI_EXTENDED_IN_SOFTWARE

class Extended {
public:
    Extended() = default;
    Extended(double value) : value_(SoftExtended::FromDouble(value)) {}
    Extended(std::int32_t value) : value_(SoftExtended::FromInt32(value)) {}

    // The x87's layout: sign and biased exponent, significand with its integer bit.
    static Extended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        return Extended(SoftExtended::FromBits(signExponent, significand));
    }
    std::uint16_t SignExponent() const { return value_.SignExponent(); }
    std::uint64_t Significand() const { return value_.Significand(); }

    Extended operator-() const { return Extended(-value_); }

    friend Extended Add(Extended a, Extended b) { return Extended(Add(a.value_, b.value_)); }
    friend Extended Sub(Extended a, Extended b) { return Extended(Sub(a.value_, b.value_)); }
    friend Extended Mul(Extended a, Extended b) { return Extended(Mul(a.value_, b.value_)); }
    friend Extended Div(Extended a, Extended b) { return Extended(Div(a.value_, b.value_)); }
    friend Extended Int(Extended x) { return Extended(Int(x.value_)); }
    friend double Store(Extended x) { return Store(x.value_); }
    friend bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
    friend std::partial_ordering operator<=>(Extended a, Extended b) { return a.value_ <=> b.value_; }

private:
    explicit Extended(SoftExtended value) : value_(value) {}
    SoftExtended value_;
};

#else

class Extended {
public:
    Extended() = default;
    Extended(double value) : value_(value) {}
    Extended(std::int32_t value) : value_(value) {}

    // The x87's layout: sign and biased exponent, significand with its integer bit.
    static Extended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        unsigned char bytes[sizeof(long double)] = {};
        std::memcpy(bytes, &significand, sizeof significand);
        std::memcpy(bytes + sizeof significand, &signExponent, sizeof signExponent);
        Extended x;
        std::memcpy(&x.value_, bytes, sizeof x.value_);
        return x;
    }
    std::uint16_t SignExponent() const
    {
        std::uint16_t signExponent;
        std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&value_) + 8, sizeof signExponent);
        return signExponent;
    }
    std::uint64_t Significand() const
    {
        std::uint64_t significand;
        std::memcpy(&significand, &value_, sizeof significand);
        return significand;
    }

    Extended operator-() const { return Extended(-value_); }

    [[gnu::always_inline]] friend Extended Add(Extended a, Extended b) { return Finite(a.value_ + b.value_); }
    [[gnu::always_inline]] friend Extended Sub(Extended a, Extended b) { return Finite(a.value_ - b.value_); }
    [[gnu::always_inline]] friend Extended Mul(Extended a, Extended b) { return Finite(a.value_ * b.value_); }
    [[gnu::always_inline]] friend Extended Div(Extended a, Extended b)
    {
        if (b.value_ == 0) {
            if (a.value_ == 0)
                throw EInvalidOp();
            throw EZeroDivide();
        }
        return Finite(a.value_ / b.value_);
    }
    [[gnu::always_inline]] friend Extended Int(Extended x) { return Extended(std::trunc(x.value_)); }

    // From 2^1024 - 2^970, halfway between the largest double and 2^1024,
    // every value rounds to infinity; testing before the rounding keeps the
    // test off the path of the result.
    [[gnu::always_inline]] friend double Store(Extended x)
    {
        constexpr long double kFirstOverflowing = 0x1.fffffffffffffcp1023L;
        if (!(std::fabs(x.value_) < kFirstOverflowing))
            throw EOverflow();
        return static_cast<double>(x.value_);
    }
    friend bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
    friend std::partial_ordering operator<=>(Extended a, Extended b) { return a.value_ <=> b.value_; }

private:
    explicit Extended(long double value) : value_(value) {}
    [[gnu::always_inline]] static Extended Finite(long double value)
    {
        if (std::isinf(value))
            throw EOverflow();
        return Extended(value);
    }
    long double value_ = 0;
};

#endif

// Visible to calls whose operands are doubles or integers, not yet Extended.
Extended Add(Extended a, Extended b);
Extended Sub(Extended a, Extended b);
Extended Mul(Extended a, Extended b);
Extended Div(Extended a, Extended b);
Extended Int(Extended x);
double Store(Extended x);

inline std::int32_t AddInt(std::int32_t a, std::int32_t b)
{
    std::int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw EIntOverflow();
    return sum;
}

inline std::int32_t SubInt(std::int32_t a, std::int32_t b)
{
    std::int32_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        throw EIntOverflow();
    return difference;
}

inline std::int32_t MulInt(std::int32_t a, std::int32_t b)
{
    std::int32_t product;
    if (__builtin_mul_overflow(a, b, &product))
        throw EIntOverflow();
    return product;
}

inline std::int32_t NegInt(std::int32_t a) { return SubInt(0, a); }

// GCC's and Clang's 128-bit integer, on every processor they build for:
// exact products of 64-bit figures.
__extension__ typedef __int128 Int128;

}  // namespace hensai
