// The repayment listing: its two line layouts, the text of amounts, and the
// step from one payment date to the next. Lines are code page 932 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calc/schedule/row.h"
#include "calc/terms/separators.h"

namespace hensai {

// Where a schedule writes its lines: emptied once, then filled in order.
class Listing {
public:
    virtual ~Listing() = default;
    virtual void Clear() = 0;
    virtual void Add(std::string_view line) = 0;
};

// " 回 (  年/月)    返済額    利息分    元金分    返済総額        残額", 67 bytes.
std::string_view MakeHeaderLine();
// The same line in UTF-8, for terminals.
std::string_view HeaderLineUtf8();

// The widest row: three 11-byte integers, five 24-byte amounts, 5 bytes between.
constexpr std::size_t kMaxRowLineSize = 3 * 11 + 5 * 24 + 5;
// What a row's writer may touch beyond the row's end.
constexpr std::size_t kRowLineSlack = 32;

// One row's text in a buffer of its own, so that a schedule can add rows
// without allocating for each one.
class RowLine {
public:
    std::string_view view() const { return {bytes_, size_}; }

private:
    friend RowLine MakeRowLine(const ListingRow&, const Separators&);
    char bytes_[kMaxRowLineSize + kRowLineSlack];
    std::size_t size_ = 0;
};

// With the process's separators of the moment.
RowLine MakeRowLine(std::int32_t number, std::int32_t year, std::int32_t month, double payment, double interest,
                    double principal, double total, double balance);

RowLine MakeRowLine(const ListingRow& row, const Separators& separators);

// Writes the row's line at `out`, which must have room for kMaxRowLineSize
// plus kRowLineSlack bytes; returns the line's end.
char* PutRowLine(char* out, const ListingRow& row, const Separators& separators);

// The longest plain amount: the 309 digits of the largest double and a sign.
constexpr std::size_t kMaxPlainAmountSize = 310;

// A whole number's digits, a "-" before them if it is negative; nothing else.
// `out` needs kRowLineSlack bytes to spare, as for a row.
char* PutPlainInteger(char* out, std::int32_t value);
// The amount as a row shows it, rounded to whole yen (an exact half away
// from zero), as plain digits: no group separators, and from 10^18 on every
// digit of the value instead of the scientific form.
char* PutPlainAmount(char* out, double amount);

// The amount rounded to whole yen (halves away from zero) with group
// separators, or in 18-digit scientific form from 10^18 on; written at
// `out` with the room of a row.
char* PutFormattedAmount(char* out, double amount, const Separators& separators);
std::string FormatAmount(double amount);
std::string FormatAmount(double amount, const Separators& separators);
// As PutPlainAmount writes it.
std::string PlainAmount(double amount);

// A figure in tenths of a per cent as a per cent with its tenth: "34.9 %", "-3854.5 %".
std::string PercentOfTenths(std::int64_t tenths);

}  // namespace hensai
