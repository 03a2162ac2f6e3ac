// Plans side by side: a plan is the loan's texts, the method and what the
// borrower adds to them, as the window keeps it. A plan file holds plans
// as text a person can read and hensai-cli can take with --plan: each plan
// a section "[A]", each line "option=value" with hensai-cli's long option
// and the value it takes, values as typed, UTF-8.
//
//     # hensai plans
//     [A]
//     method=level
//     principal=30000000
//     rate=0.5
//     payments=420
//     prepay=2030/4:1000000:shorten
//     five-year-rule=yes
//
// The option values' readers here are hensai-cli's too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/schedule.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

struct Plan {
    std::string name;  // "A", "B", …
    LoanInputs inputs = {};
    RepaymentMethod method = RepaymentMethod::EqualPrincipal;
    ScenarioInput scenario = {};
    std::optional<DeductionInput> deduction = std::nullopt;

    bool operator==(const Plan& other) const;
};

// A plan file that cannot be read: its line and why.
class EPlanError : public Error {
public:
    EPlanError(std::size_t line, const std::string& why);
};

// Values of options, as hensai-cli and plan files take them; none when malformed.
// "Y/M:AMOUNT[:shorten|reduce|keep]" or "Y/M:PERCENT".
std::optional<EventInput> ParseEventValue(ScheduleEvent::Kind kind, std::string_view value);
// "Y/M:PERCENT[:ROWS[:COST[:cash|loan]]]".
std::optional<EventInput> ParseRefinanceValue(std::string_view value);
// "AMOUNT:MONTH", MONTH 1 to 12.
std::optional<BonusInput> ParseBonusValue(std::string_view value);
// "KIND:GRADE".
std::optional<std::pair<HomeKind, EnergyGrade>> ParseHomeValue(std::string_view value);

// The plans as a plan file's text.
std::string PlanText(const std::vector<Plan>& plans);
// The plans of a plan file's text; raises EPlanError.
std::vector<Plan> ReadPlans(std::string_view text);

}  // namespace hensai
