#include "calc/views/yearly_lines.h"

#include "calc/schedule/events.h"
#include "calc/text/listing_text.h"
#include "calc/text/summary_text.h"

namespace hensai {

namespace {

std::string WithoutLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

}  // namespace

std::string YearlyHeading() { return WithoutLineEnd(YearlyHeader(ListingFormat::TextCp932)); }

std::string YearlyRecordHeading() { return WithoutLineEnd(YearlyHeader(ListingFormat::Csv)); }

YearlyLines::YearlyLines(std::shared_ptr<const ComputedListing> listing)
    : listing_(std::move(listing)), firstYear_(listing_->StateBefore(1).date.year)
{
}

std::int64_t YearlyLines::FirstRowOfYearAt(std::int64_t index) const
{
    // Years without a row cannot come between two that have one.
    return FirstRowOfYear(TermsOf(listing_->Stepper()), firstYear_ + index).value_or(INT64_MAX);
}

std::int64_t YearlyLines::YearsEndedWithin(std::int64_t rows) const
{
    // A year ends once the next year's first row is among the rows; there are
    // never more years than rows.
    std::int64_t lo = 0;
    std::int64_t hi = rows;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (FirstRowOfYearAt(mid) <= rows)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

std::int64_t YearlyLines::LineCount() const
{
    const std::int64_t rows = listing_->RowsDone();
    if (rows == 0)
        return 1;
    const std::int64_t ended = YearsEndedWithin(rows);
    // Completed, the year of the last row ends the table.
    return 1 + ended + (listing_->GetOutcome() == ComputedListing::Outcome::Completed ? 1 : 0);
}

YearRecord YearlyLines::Year(std::int64_t index) const
{
    const std::int64_t first = FirstRowOfYearAt(index);
    const std::int64_t last = std::min(FirstRowOfYearAt(index + 1) - 1, listing_->RowsDone());
    YearRecord record{};
    YearlyTable table([&](const YearRecord& year) { record = year; });
    listing_->ForEachRowAndEvent(
        first, last, [&](const ListingRow& row) { table.Row(row); },
        [&](const EventOutcome& outcome) { table.Event(outcome); });
    table.Finish();
    return record;
}

void YearlyLines::ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const
{
    if (count > 0 && first == 0) {
        onLine(YearlyHeading());
        ++first;
        --count;
    }
    const Separators& separators = listing_->LineSeparators();
    for (; count > 0; ++first, --count)
        onLine(WithoutLineEnd(YearlyLine(Year(first - 1), ListingFormat::TextCp932, separators)));
}

void YearlyLines::ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const
{
    if (count > 0 && first == 0) {
        onRecord(YearlyRecordHeading());
        ++first;
        --count;
    }
    for (; count > 0; ++first, --count)
        onRecord(WithoutLineEnd(YearlyLine(Year(first - 1), ListingFormat::Csv, listing_->LineSeparators())));
}

std::int64_t YearlyLines::ShortestLine() const { return 6 + 5 * 12; }

}  // namespace hensai
