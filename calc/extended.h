// Checked 80-bit extended arithmetic and checked 32-bit integer arithmetic.
//
// Every operand is an Extended, so doubles and int32 values are widened
// exactly before the operation; each result is rounded once to the 64-bit
// significand. A value is rounded to double only by Store. Faults raise the
// program's error kinds instead of producing infinities or NaNs.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "calc/errors.h"

namespace hensai {

using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "the schedules need the x87 80-bit extended type");

namespace detail {
inline Extended Finite(Extended value)
{
    if (std::isinf(value))
        throw EOverflow();
    return value;
}
}  // namespace detail

inline Extended Add(Extended a, Extended b) { return detail::Finite(a + b); }
inline Extended Sub(Extended a, Extended b) { return detail::Finite(a - b); }
inline Extended Mul(Extended a, Extended b) { return detail::Finite(a * b); }

inline Extended Div(Extended a, Extended b)
{
    if (b == 0) {
        if (a == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    return detail::Finite(a / b);
}

// Rounds to the nearest double (ties to even); beyond the double range is an
// overflow. From 2^1024 - 2^970, halfway between the largest double and 2^1024,
// every value rounds to infinity; testing before the rounding keeps the test
// off the path of the result.
inline double Store(Extended value)
{
    constexpr Extended kFirstOverflowing = 0x1.fffffffffffffcp1023L;
    if (!(std::fabs(value) < kFirstOverflowing))
        throw EOverflow();
    return static_cast<double>(value);
}

// Truncation toward zero, as a floating-point whole number.
inline Extended Int(Extended value) { return std::trunc(value); }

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

}  // namespace hensai
