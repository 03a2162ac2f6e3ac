// How the listing shows an event after its row: a line of the text listing,
// a CSV record and a JSON object.
#pragma once

#include <string>
#include <string_view>

#include "calc/schedule/schedule.h"
#include "calc/terms/separators.h"

namespace hensai {

// Why a 期間短縮型 prepayment under the 5-year rules kept every row (UTF-8).
extern const char* const kTermKeptNote;
// Why an event was not applied: "返済が終わっているため適用しません", … (UTF-8).
const char* SkipText(SkipReason reason);
// "期間短縮型", "返済額軽減型", "期間短縮型（返済額据置）" (UTF-8).
const char* ModeName(PrepaymentMode mode);

// "    * 2006/8 繰上返済 1,000,000 (期間短縮型): 返済額 93,652, 最終回 107, …" in
// code page 932: never taken for a row, whose line starts with its number.
// Under the 5-year rules a review reads "    * 2010/8 返済額の見直し 156,825 → 97,343 (125%上限)".
std::string EventLine(const EventOutcome& outcome, RepaymentMethod method, const Separators& separators);

// "    * 未払利息 2,104,704": the unpaid interest after a row or a prepayment
// under the 5-year rules, when it was above 0 before or is after.
std::string UnpaidLine(double unpaid, const Separators& separators);
// The same line written at `out` (the room of a row), in code page 932 or
// UTF-8: as cheap as a row's, for a line after every row.
char* PutUnpaidLine(char* out, double unpaid, const Separators& separators, bool utf8);

// With events the CSV gains a last column, "区分": 返済, 繰上返済 or 金利変更
// (返済額の見直し under the 5-year rules); once a rate change applies under
// them, a column 未払利息 before it.
std::string_view CsvHeaderWithKind();
std::string_view CsvHeaderWithUnpaid();
std::string_view CsvRowKind();  // ",返済"
std::string_view CsvBonusRowKind();  // ",ボーナス": a row in a bonus month
// The event's record: its row, date, what was repaid (as 返済額 and 元金分),
// the total and the balance after it; no line end. Empty for a skipped event.
// With the unpaid column, the unpaid interest after a prepayment or review.
std::string EventCsvRecord(const EventOutcome& outcome, bool unpaidColumn = false);

// {"event":"prepayment",…}, {"event":"rate_change",…}, {"event":"review",…} or {"event":"skipped",…}.
std::string EventJsonRecord(const EventOutcome& outcome);

// A rise path's change: ,"path":I,"step":J; empty for any other event.
std::string PathKeys(const ScheduleEvent& event);

// A string as JSON: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text);

}  // namespace hensai
