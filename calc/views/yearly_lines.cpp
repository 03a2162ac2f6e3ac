/*
 * Makes the lines of a yearly table from a computed listing, a year at a time and without storing
 * them. Three numberings meet here: lines count the heading as 0, table indexes start at the first
 * year's line, and row years start at the year of row 1, leadingYears_ being the distance between
 * the last two. Year finds a year's rows through FirstRowOfYearAt and replays them, and Line,
 * DeductionOf and Deduction build on its record. The counts follow the listing's rows done and its
 * outcome, so they can grow while it runs.
 */
#include "calc/views/yearly_lines.h"

#include "calc/schedule/events.h"
#include "calc/text/listing_text.h"
#include "calc/text/summary_text.h"

namespace hensai {

namespace {

std::string WithoutLineEnd(std::string line)
{
    // Takes off CR and LF alike, so that both line-end styles come out bare.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

}  // namespace

std::string YearlyHeading(const DeductionPlan* deduction, bool withAge)
{
    return WithoutLineEnd(YearlyHeader(ListingFormat::TextCp932, deduction, withAge));
}

std::string YearlyRecordHeading(const DeductionPlan* deduction, bool withAge)
{
    return WithoutLineEnd(YearlyHeader(ListingFormat::Csv, deduction, withAge));
}

YearlyLines::YearlyLines(std::shared_ptr<const ComputedListing> listing)
    : listing_(std::move(listing)), firstYear_(listing_->StateBefore(1).date.year)
{
    // With a first row in 2006 and a move-in in 2005 there is one leading year; a move-in in 2006
    // or later gives none.
    if (const auto& plan = listing_->Deduction())
        leadingYears_ = std::max<std::int64_t>(0, firstYear_ - plan->moveIn);
}

// A year past the last row gives INT64_MAX, which compares as not yet begun with any count of rows
// and lets Year fall back to the rows done.
std::int64_t YearlyLines::FirstRowOfYearAt(std::int64_t index) const
{
    // Years without a row cannot come between two that have one.
    return FirstRowOfYear(TermsOf(listing_->Stepper()), firstYear_ + index).value_or(INT64_MAX);
}

// A binary search for the last index whose first row is within `rows`. For monthly rows from
// September 2005, years 1 and 2 begin at rows 5 and 17: with 16 rows, mid goes 8, 4, 2, 1 and the
// answer is 1, as only 2005 has ended.
std::int64_t YearlyLines::YearsEndedWithin(std::int64_t rows) const
{
    // A year ends once the next year's first row is among the rows; there are
    // never more years than rows.
    std::int64_t lo = 0;
    std::int64_t hi = rows;
    while (lo < hi) {
        // Rounded up so that lo = mid makes progress: with lo 0 and hi 1, rounding down would give
        // 0 again and never end.
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (FirstRowOfYearAt(mid) <= rows)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

std::int64_t YearlyLines::RowYears() const
{
    const std::int64_t rows = listing_->RowsDone();
    if (rows == 0)
        return 0;
    // Completed, the year of the last row ends the table.
    return YearsEndedWithin(rows) + (listing_->GetOutcome() == ComputedListing::Outcome::Completed ? 1 : 0);
}

std::int64_t YearlyLines::LineCount() const
{
    const std::int64_t years = RowYears();
    const auto& plan = listing_->Deduction();
    if (!plan)
        return 1 + years;
    std::int64_t trailing = 0;
    // With rows from 2005 over 10 years the last row is in 2014; a deduction whose last year is
    // 2017 then adds 3 lines.
    if (listing_->GetOutcome() == ComputedListing::Outcome::Completed)
        trailing = std::max<std::int64_t>(0, std::int64_t{plan->LastYear()} - (firstYear_ + years - 1));
    return 1 + leadingYears_ + years + trailing;
}

YearRecord YearlyLines::Year(std::int64_t index) const
{
    const std::int64_t rowYear = index - leadingYears_;
    const std::int64_t rowYears = RowYears();
    const auto& plan = listing_->Deduction();
    // The deduction's years without a row.
    if (plan && (rowYear < 0 || rowYear >= rowYears)) {
        const std::int64_t year = firstYear_ + rowYear;
        return {static_cast<std::int32_t>(year), 0, 0, 0, 0, BalanceWithoutRow(*plan, year)};
    }
    const std::int64_t first = FirstRowOfYearAt(rowYear);
    // The last row of the year is the one before the next year's first. In the final year that
    // bound is huge, and RowsDone takes its place.
    const std::int64_t last = std::min(FirstRowOfYearAt(rowYear + 1) - 1, listing_->RowsDone());
    YearRecord record{};
    YearlyTable table([&](const YearRecord& year) { record = year; });
    listing_->ForEachRowAndEvent(
        first, last, [&](const ListingRow& row) { table.Row(row); },
        [&](const EventOutcome& outcome) { table.Event(outcome); });
    table.Finish();
    return record;
}

std::optional<DeductionYear> YearlyLines::DeductionOf(const YearRecord& year) const
{
    const auto& plan = listing_->Deduction();
    if (!plan)
        return std::nullopt;
    // The year's balance and interest come from its record, but the deduction events are those of
    // the whole listing so far.
    return DeductionFor(*plan, year.year, year.balance, year.interest, listing_->SummarySoFar().deductionEvents);
}

std::optional<DeductionSummary> YearlyLines::Deduction() const
{
    const auto& plan = listing_->Deduction();
    if (!plan || listing_->GetOutcome() != ComputedListing::Outcome::Completed)
        return std::nullopt;
    DeductionSummary summary;
    summary.plan = *plan;
    summary.end = EndWithin(*plan, listing_->SummarySoFar().deductionEvents);
    // Made before the loop, which adds each year's split to it.
    if (plan->incomeTax)
        summary.taxTotal = TaxSplit{0, 0, 0};
    // The period's lines only: from the move-in year's.
    const std::int64_t from = std::max<std::int64_t>(0, plan->moveIn - (firstYear_ - leadingYears_));
    // LineCount() - 1 leaves the heading out. With rows from 2005, a move-in in 2006 and a period
    // of 10 years, from is 1 and to at most 11, so indexes 1 to 10 are summed.
    const std::int64_t to = std::min(LineCount() - 1, from + plan->years);
    for (std::int64_t index = from; index < to; ++index) {
        const auto deduction = DeductionOf(Year(index));
        if (!deduction)
            continue;
        summary.total += deduction->amount;
        if (deduction->tax) {
            summary.taxTotal->incomeTax += deduction->tax->incomeTax;
            summary.taxTotal->residentTax += deduction->tax->residentTax;
            summary.taxTotal->lost += deduction->tax->lost;
        }
    }
    return summary;
}

std::string YearlyLines::Line(std::int64_t index, ListingFormat format) const
{
    const YearRecord year = Year(index);
    const auto& plan = listing_->Deduction();
    const auto& birth = listing_->Borrower().birth;
    // The age is taken in month 12 of the year.
    const std::optional<std::int64_t> age = birth ? std::optional(AgeAt(*birth, year.year, 12)) : std::nullopt;
    if (!plan)
        return WithoutLineEnd(YearlyLine(year, format, listing_->LineSeparators(), nullptr, age));
    // With a plan the columns are passed even for a year without a deduction, so the line can keep
    // to the heading's layout.
    const YearlyDeduction columns{plan->incomeTax.has_value(), DeductionOf(year)};
    return WithoutLineEnd(YearlyLine(year, format, listing_->LineSeparators(), &columns, age));
}

std::string YearlyLines::Heading(ListingFormat format) const
{
    const DeductionPlan* plan = listing_->Deduction() ? &*listing_->Deduction() : nullptr;
    return WithoutLineEnd(YearlyHeader(format, plan, listing_->Borrower().birth.has_value()));
}

void YearlyLines::ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const
{
    if (count > 0 && first == 0) {
        onLine(Heading(ListingFormat::TextCp932));
        ++first;
        --count;
    }
    for (; count > 0; ++first, --count)
        onLine(Line(first - 1, ListingFormat::TextCp932));
}

void YearlyLines::ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const
{
    if (count > 0 && first == 0) {
        onRecord(Heading(ListingFormat::Csv));
        ++first;
        --count;
    }
    for (; count > 0; ++first, --count)
        onRecord(Line(first - 1, ListingFormat::Csv));
}

// Must stay at or below the real length of every year's line, since copies take it as a lower
// bound; narrower columns would need a smaller figure.
std::int64_t YearlyLines::ShortestLine() const { return 6 + 5 * 12; }

}  // namespace hensai
