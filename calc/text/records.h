// The listing's rows as records for other programs: CSV for spreadsheets
// and JSON Lines for scripts. Each amount is the whole yen the listing shows
// (the same rounding and sign) as plain digits: no group separators, and
// from 10^18 on every digit of the value instead of the scientific form.
#pragma once

#include <cstddef>
#include <string_view>

#include "calc/schedule/bonus.h"
#include "calc/text/listing.h"

namespace hensai {

// Room for any record: three 11-byte integers, nine amounts (a row's five
// and a bonus part's four) of up to 310 bytes (the largest double has 309
// digits), keys and punctuation.
constexpr std::size_t kMaxRecordSize = 4096;

// "回,年,月,返済額,利息分,元金分,返済総額,残額" in code page 932, 43 bytes.
std::string_view CsvHeaderLine();

// Write a record at `out`, which must have room for kMaxRecordSize plus
// kRowLineSlack bytes, without its line end; return the record's end.
char* PutCsvRecord(char* out, const ListingRow& row);
// {"number":…,"year":…,"month":…,"payment":…,"interest":…,"principal":…,"total":…,"balance":…}
char* PutJsonRecord(char* out, const ListingRow& row);
// The same with the bonus part's own figures after them:
// …,"bonus":{"payment":…,"interest":…,"principal":…,"balance":…}}
char* PutJsonBonusRecord(char* out, const ListingRow& row, const BonusFigures& bonus);

}  // namespace hensai
