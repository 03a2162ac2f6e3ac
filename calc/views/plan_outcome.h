// 比較's plans from their computed listings: what a completed one came to,
// and how far one not completed went.
#pragma once

#include <memory>
#include <string>

#include "calc/text/comparison_text.h"
#include "calc/views/computed_listing.h"

namespace hensai {

// The outcome of a completed listing: its costs, ages and deduction are
// worked out here, a few milliseconds each; raises the schedule's errors.
PlanOutcome OutcomeOf(const std::shared_ptr<const ComputedListing>& listing);

// 状態 of a listing not completed, after the rows done: "計算中: 1〜N 回目",
// "中止: 1〜N 回目", "エラー: 1〜N 回目 (why)"; without a listing, a plan
// that could not start, "エラー: why".
std::string UnfinishedState(const ComputedListing* listing, const std::string& why);

}  // namespace hensai
