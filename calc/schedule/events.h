// Prepayments (繰上返済) and rate changes (金利変更) as the user gives them:
// texts read as the input boxes are read, placed after the row whose
// payment date they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/terms/loan_terms.h"
#include "calc/schedule/schedule.h"

namespace hensai {

struct EventInput {
    ScheduleEvent::Kind kind;
    std::int32_t year;
    std::int32_t month;
    std::string text;  // the amount (an integer) or the rate in per cent
    PrepaymentMode mode = PrepaymentMode::Shorten;
    // A refinance's rows and costs, integers; empty for the defaults (the
    // rows still to come, no costs).
    std::string rows = {};
    std::string costs = {};
    bool costsAdded = false;
    // A rise path's interval in months, its count of changes (integers), and
    // its limit (a rate, or empty for none); its step is the text.
    std::string every = {};
    std::string count = {};
    std::string limit = {};
};

// Reads the texts in the order given, then finds each date among the rows of
// the schedule without events; sorted by row, in the order given within one
// row; rise paths beside them. Raises EConvertError for a text that is no
// number, EEventError for an amount below 1, a step of 0, an interval or a
// count out of range, or a date no row carries, and the arithmetic's errors.
ScenarioEvents ReadEvents(const std::vector<EventInput>& inputs, const LoanTerms& terms);

// The number of the row (1 to the row count) whose payment date is
// year/month, if one is.
std::optional<std::int64_t> RowOfDate(const LoanTerms& terms, std::int64_t year, std::int64_t month);

// The payment date of row `row` (1 or more, one the schedule reaches), by the date step.
YearMonth DateOfRow(const LoanTerms& terms, std::int64_t row);

// The first row (from 1, not bounded by the row count) whose payment date
// falls in `year`, if one does; the years of the rows run without a gap.
std::optional<std::int64_t> FirstRowOfYear(const LoanTerms& terms, std::int64_t year);

// "2006/8": how events and the summary write a payment date.
std::string DateText(YearMonth date);

// "繰上返済 2006/8", "金利変更 2028/4", "借り換え 2033/3" or "金利上昇 2027/3": how messages name an event.
std::string EventName(ScheduleEvent::Kind kind, std::int32_t year, std::int32_t month);

}  // namespace hensai
