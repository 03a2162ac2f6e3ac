// A scenario: the terms, a method, and what the borrower adds to them — a
// bonus part, or prepayments and rate changes — read and checked in one
// order before the schedule's first step, and made into its stepper.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/schedule/events.h"
#include "calc/schedule/schedule.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

// ボーナス併用払い as the user gives it.
struct BonusInput {
    std::string amount;  // the bonus part, an integer text
    std::int32_t month;  // 1 to 12: that month and the one six months away
};

// 金利上昇's stress rise: one more rise of the rate in force, after every
// other event of the row dated year/month, whichever way it moves the rate.
struct StressRise {
    std::int32_t year;
    std::int32_t month;
    RateDecimal rise;
};

struct ScenarioInput {
    std::vector<EventInput> events;
    std::optional<BonusInput> bonus = std::nullopt;
    bool fiveYearRule = false;  // 5年ルール・125%ルール
    std::optional<StressRise> stressRise = std::nullopt;
};

// With a bonus part, in this order: twice-yearly repayment, events or the
// 5-year rules beside it, its amount (read as a box is read; at least 1 and below the loan),
// and a bonus month no row falls in are refused (EEventError, or the
// conversion error); the events are then neither read nor looked up.
// Without, the events are read (ReadEvents); then the 5-year rules with
// equal principal are refused. Then the payments are worked out, raising
// the arithmetic's errors.
ScheduleStepper MakeScenario(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& input);

// The same scenario without its refinances: what they are compared with.
ScenarioInput WithoutRefinances(ScenarioInput input);

// "金利上昇の比較 2027/3": how messages name a stress rise's date.
std::string StressName(std::int32_t year, std::int32_t month);

// The bonus part's two months for month M: M and the month six away, ascending.
std::pair<std::int32_t, std::int32_t> BonusMonths(std::int32_t month);

}  // namespace hensai
