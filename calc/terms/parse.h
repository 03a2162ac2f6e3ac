// The only conversions of input text to numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calc/number/extended.h"
#include "calc/terms/rate_decimal.h"

namespace hensai {

// Decimal (optional sign) or hexadecimal ("$", "x", "X", "0x", "0X") int32,
// after leading spaces and with nothing after it; raises EConvertError.
std::int32_t ParseInteger(const std::string& text);

// A decimal real with the process's decimal separator and an optional
// exponent, formed in extended precision; raises EConvertError.
Extended ParseReal(const std::string& text);

// The decimal a rate text stands for, before ParseReal scales it: the texts
// it accepts and its error are ParseReal's.
RateDecimal ParseRateDecimal(const std::string& text);

// A per cent with at most one decimal (the process's separator or "."),
// as tenths: "35" or "35.0" is 350; none when it is not one, or is above
// 999.9.
std::optional<std::int32_t> ParseTenths(const std::string& text);

// A per cent written "2.2%": digits, optionally the process's separator (or
// ".") and one to three digits, then "%"; as thousandths of a per cent.
// None when it is not one; more than three decimals and more than 100 %
// are told apart for the message.
struct Thousandths {
    enum class Fault { None, NotPerCent, TooManyDecimals, AboveHundred } fault;
    std::int32_t value;
};
Thousandths ParsePerCentThousandths(const std::string& text);

}  // namespace hensai
