// 比較: plans side by side, each plan's figures with what they are more or
// less than the first plan's (案 A), for a table a row a figure. The window
// and the page show the same rows from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/summary.h"
#include "calc/terms/separators.h"

namespace hensai {

// What a completed plan worked out to: its summary, its deduction's total
// when set, its costs at borrowing and 実質金利 when it has costs or asks
// for the rate, and its ages with the borrower's birth.
struct PlanOutcome {
    ScheduleSummary summary;
    std::optional<std::int64_t> deduction;
    std::optional<CostsSummary> costs;
    std::optional<AgeSummary> ages;
};

// A plan's refinance set against 案 A: nothing to set (the plan is 案 A,
// has no refinance, or 案 A is not complete), still being worked out, or
// found: the row from which what it saves covers its cash costs, none when
// they are never recovered.
struct BreakEvenAgainstFirst {
    enum class Stage { None, Finding, Found } stage = Stage::None;
    std::optional<RefinanceComparison::BreakEven> breakEven;
};

// A figure, under it its difference from 案 A's ("(+1,234)"), empty when
// they are the same or there is nothing to compare, and under that what the
// figure warns of ("80 歳以上"), if anything.
struct ComparedFigure {
    std::string value;
    std::string difference;
    std::string warning;
};

// The rows' headings: 毎回の返済額 (当初), 毎回の返済額 (変更後), 完済,
// 完済時年齢, 返済回数, 総返済額, 総支払額 (諸費用込み), 実質金利, 利息総額,
// 繰上返済額, 諸費用 (現金), 諸費用 (借入に加算), 損益分岐 (案 A に対して),
// 控除見込み額, and last 状態.
std::vector<std::string> ComparisonHeadings();

// The column of a completed plan against `first`, 案 A's outcome when it
// is complete (none: no difference shown), a figure for each heading; its
// 状態 is 完了.
std::vector<ComparedFigure> ComparisonColumn(const PlanOutcome& plan, const PlanOutcome* first,
                                             const BreakEvenAgainstFirst& breakEven, const Separators& separators);

// The column of a plan not completed: no figures, and its 状態.
std::vector<ComparedFigure> UnfinishedColumn(const std::string& state);

}  // namespace hensai
