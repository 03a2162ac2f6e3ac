// The bytes of a yearly table, made a piece at a time by running the
// schedule once, so that a table of any length is written in bounded memory.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "calc/text/listing.h"
#include "calc/text/listing_text.h"
#include "calc/schedule/age.h"
#include "calc/schedule/schedule.h"
#include "calc/schedule/summary.h"

namespace hensai {

class YearlyText {
public:
    // The years of rows 1 up to `rows`: the last year only when the schedule
    // ends among them, as a year is whole only then.
    // With 住宅ローン控除, each year with its deduction, and the years of its
    // period without a row among them. With the borrower's birth, each
    // year's age in December.
    YearlyText(const ScheduleStepper& stepper, std::int64_t rows, ListingFormat format, const Separators& separators,
               const std::optional<DeductionPlan>& deduction = std::nullopt,
               std::optional<YearMonth> birth = std::nullopt);
    // The table's lines are collected by a callback that refers to this.
    YearlyText(const YearlyText&) = delete;
    YearlyText& operator=(const YearlyText&) = delete;

    // The next piece of whole lines, the heading first; empty at the end.
    // Raises the schedule's error once the years before it are given.
    std::string_view Next();

    std::int64_t RowsMade() const { return state_.next - 1; }

private:
    std::optional<std::int64_t> AgeIn(const YearRecord& year) const;

    ScheduleStepper stepper_;
    ScheduleState state_;
    std::int64_t end_;
    ListingFormat format_;
    Separators separators_;
    std::optional<DeductionYears> deduction_;
    std::optional<YearMonth> birth_;
    YearlyTable table_;
    std::optional<YearRecord> pending_;  // a year done, waiting for the deduction's years before it
    std::string piece_;
    std::string given_;
    bool scheduleEnded_ = false;
    bool rowsStopped_ = false;  // at the rows asked for, or by an error
    bool done_ = false;
    std::exception_ptr error_;
};

}  // namespace hensai
