// The bits of a double and back, as std::bit_cast gives them, for standard
// libraries that have no bit_cast yet (the browser's build).
#pragma once

#include <cstdint>
#include <cstring>

namespace hensai {

inline std::uint64_t BitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double DoubleOf(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace hensai
