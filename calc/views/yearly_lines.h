// The yearly table of a computed listing as lines made on demand: a year is
// remade from the checkpoint before its first row, so a table of any length
// takes no memory of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "calc/views/computed_listing.h"
#include "calc/views/line_source.h"
#include "calc/schedule/summary.h"

namespace hensai {

class YearlyLines : public LineSource {
public:
    explicit YearlyLines(std::shared_ptr<const ComputedListing> listing);

    // The years whose rows and events are all done; once the listing has
    // completed, every year. With 住宅ローン控除, the years of its period
    // without a row too: before the first row's year, and once complete
    // after the last.
    std::int64_t LineCount() const override;
    void ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const override;
    void ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const override;
    std::int64_t ShortestLine() const override;

    // Year `index` (0 the first) of the table, among those counted.
    YearRecord Year(std::int64_t index) const;
    // A year's deduction, none outside the period or without a deduction.
    std::optional<DeductionYear> DeductionOf(const YearRecord& year) const;
    // The deduction over its period, once the listing has completed.
    std::optional<DeductionSummary> Deduction() const;

    // The years whose next year has begun among `rows` rows.
    std::int64_t YearsEndedWithin(std::int64_t rows) const;
    // The first row of year `index`.
    std::int64_t FirstRowOfYearAt(std::int64_t index) const;

private:
    // The years of the table that have rows.
    std::int64_t RowYears() const;
    std::string Line(std::int64_t index, ListingFormat format) const;
    std::string Heading(ListingFormat format) const;

    std::shared_ptr<const ComputedListing> listing_;
    std::int64_t firstYear_;
    std::int64_t leadingYears_ = 0;  // of the deduction's period, before the first row's year
};

// The heading of the yearly table as the window shows it, and as CSV; with
// the columns of a deduction when there is one, and the age with a birth.
std::string YearlyHeading(const DeductionPlan* deduction = nullptr, bool withAge = false);
std::string YearlyRecordHeading(const DeductionPlan* deduction = nullptr, bool withAge = false);

}  // namespace hensai
