/*
 * Formats one schedule row as a CSV or JSON record straight into a buffer the caller provides.
 * Each writer takes the position to write at and returns the one just past its last byte, so
 * pieces chain without a length being kept. Nothing here checks for room, so the space for a whole
 * record must be there before the call. The JSON record with a bonus part is the plain record
 * reopened and extended.
 */
#include "calc/text/records.h"

#include <cstring>
#include <utility>

namespace hensai {

namespace {

constexpr std::string_view kCsvHeader =
    "\x89\xf1\x2c\x94\x4e\x2c\x8c\x8e\x2c\x95\xd4\x8d\xcf\x8a\x7a\x2c\x97\x98\x91\xa7\x95\xaa\x2c\x8c"
    "\xb3\x8b\xe0\x95\xaa\x2c\x95\xd4\x8d\xcf\x91\x8d\x8a\x7a\x2c\x8e\x63\x8a\x7a";
// The bytes are escapes, so the source file's own encoding does not matter; the count catches one
// dropped or doubled in editing.
static_assert(kCsvHeader.size() == 43);

char* Put(char* out, std::string_view text)
{
    // The view's length alone decides what is copied; no terminating null follows it.
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

std::string_view CsvHeaderLine() { return kCsvHeader; }

char* PutCsvRecord(char* out, const ListingRow& row)
{
    out = PutPlainInteger(out, row.number);
    for (const std::int32_t value : {row.year, row.month}) {
        *out++ = ',';
        out = PutPlainInteger(out, value);
    }
    for (const double amount : {row.payment, row.interest, row.principal, row.total, row.balance}) {
        *out++ = ',';
        out = PutPlainAmount(out, amount);
    }
    return out;
}

char* PutJsonRecord(char* out, const ListingRow& row)
{
    out = Put(out, "{\"number\":");
    out = PutPlainInteger(out, row.number);
    out = Put(out, ",\"year\":");
    out = PutPlainInteger(out, row.year);
    out = Put(out, ",\"month\":");
    out = PutPlainInteger(out, row.month);
    // Each key brings its own leading comma, so the loop needs no case for the first amount.
    const std::pair<std::string_view, double> amounts[] = {{",\"payment\":", row.payment},
                                                           {",\"interest\":", row.interest},
                                                           {",\"principal\":", row.principal},
                                                           {",\"total\":", row.total},
                                                           {",\"balance\":", row.balance}};
    for (const auto& [key, amount] : amounts)
        out = PutPlainAmount(Put(out, key), amount);
    *out++ = '}';
    return out;
}

char* PutJsonBonusRecord(char* out, const ListingRow& row, const BonusFigures& bonus)
{
    out = PutJsonRecord(out, row) - 1;  // the row's closing brace, to be put back after the part
    // The first key also opens the nested object, hence two closing braces at the end: the bonus
    // part's, then the row's.
    const std::pair<std::string_view, double> amounts[] = {{",\"bonus\":{\"payment\":", bonus.payment},
                                                           {",\"interest\":", bonus.interest},
                                                           {",\"principal\":", bonus.principal},
                                                           {",\"balance\":", bonus.balance}};
    for (const auto& [key, amount] : amounts)
        out = PutPlainAmount(Put(out, key), amount);
    *out++ = '}';
    *out++ = '}';
    return out;
}

}  // namespace hensai
