// 比較: plans side by side, each plan's figures with what they are more or
// less than the first plan's (案 A), for a table a row a figure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/schedule/summary.h"
#include "calc/terms/separators.h"

namespace hensai {

// What a plan worked out to: its summary and its deduction's total, if set.
struct PlanOutcome {
    ScheduleSummary summary;
    std::optional<std::int64_t> deduction;
};

// A figure, and under it its difference from 案 A's ("(+1,234)"), empty
// when they are the same or there is nothing to compare.
struct ComparedFigure {
    std::string value;
    std::string difference;
};

// The rows' headings: 毎回の返済額 (当初), 毎回の返済額 (変更後), 完済,
// 返済回数, 総返済額, 利息総額, 繰上返済額, 諸費用, 控除見込み額.
std::vector<std::string> ComparisonHeadings();

// The column of `plan` against `first` (none: no difference shown), a
// figure for each heading.
std::vector<ComparedFigure> ComparisonColumn(const PlanOutcome& plan, const PlanOutcome* first,
                                             const Separators& separators);

}  // namespace hensai
