// The summary and the yearly table as the command line writes them: text
// (fixed-width, Japanese headings), CSV and JSON Lines, as the listing's
// formats are.
#pragma once

#include <string>

#include "calc/text/listing_text.h"
#include "calc/schedule/summary.h"

namespace hensai {

// The whole summary; with events, `plain` is the schedule without them and
// what the events save follows. Months per row: 1 monthly, 6 twice a year.
std::string SummaryText(const ScheduleSummary& summary, const ScheduleSummary* plain, std::int32_t monthsPerRow,
                        ListingFormat format, const Separators& separators);

// The yearly table's heading (none in JSON Lines) and one year, each with its line end.
std::string YearlyHeader(ListingFormat format);
std::string YearlyLine(const YearRecord& year, ListingFormat format, const Separators& separators);

}  // namespace hensai
