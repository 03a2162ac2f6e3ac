// Plans side by side: a plan is the loan's texts, the method and what the
// borrower adds to them, as the window keeps it. A plan file holds plans
// as text a person can read and hensai-cli can take with --plan: each plan
// a section "[A]", each line "option=value" with hensai-cli's long option
// and the value it takes, values as typed, UTF-8. A file without sections
// holds one plan, A.
//
//     # hensai plans
//     [A]
//     method=level
//     principal=30000000
//     rate=0.5
//     payments=420
//     prepay=2030/4:1000000:shorten
//     five-year-rule=yes
//     fee=2.2%:loan
//     birth=1991/7
//
// The option values' readers here are hensai-cli's too.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/rate_rise.h"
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
    CostsInput costs = {};
    std::optional<BirthInput> birth = std::nullopt;

    bool operator==(const Plan& other) const;
};

// A plan file that cannot be read (with the line and why, when the fault
// is on a line), or plans that cannot be written to one.
class EPlanError : public Error {
public:
    explicit EPlanError(const std::string& message) : Error(message), why_(message) {}
    EPlanError(std::size_t line, const std::string& why);
    // The line it is about (0: none), and why without the line.
    std::size_t Line() const { return line_; }
    const std::string& Why() const { return why_; }

private:
    std::size_t line_ = 0;
    std::string why_;
};

// A plan file is a few kilobytes: what is larger is no plan file.
constexpr std::size_t kPlanFileLimit = std::size_t{1} << 20;

// Values of options, as hensai-cli and plan files take them; none when malformed.
// "Y/M:AMOUNT[:shorten|reduce|keep]" or "Y/M:PERCENT".
std::optional<EventInput> ParseEventValue(ScheduleEvent::Kind kind, std::string_view value);
// "Y/M:PERCENT[:ROWS[:COST[:cash|loan]]]".
std::optional<EventInput> ParseRefinanceValue(std::string_view value);
// "Y/M:STEP:EVERY:COUNT[:LIMIT]": a rise path, its fields as given.
std::optional<EventInput> ParseRatePathValue(std::string_view value);
// "Y/M[:D1,D2,…]": 金利上昇's date and rises (the default ones when none are
// given); where the decimal separator is a comma, the rises are parted by ";".
std::optional<StressInput> ParseStressValue(std::string_view value);
// What parts the rises: "," or, where the decimal separator is a comma, ";".
char RiseParting();
// "AMOUNT:MONTH", MONTH 1 to 12.
std::optional<BonusInput> ParseBonusValue(std::string_view value);
// "KIND:GRADE".
std::optional<std::pair<HomeKind, EnergyGrade>> ParseHomeValue(std::string_view value);
// "YEN[:cash|loan]", or for the fee "PERCENT%[:cash|loan]" too.
std::optional<CostInput> ParseCostValue(std::string_view value);
// "Y/M".
std::optional<BirthInput> ParseBirthValue(std::string_view value);

// A plan's options and their values, as its section of a plan file lists them.
std::vector<std::pair<std::string, std::string>> PlanOptions(const Plan& plan);

// The plans as a plan file's text.
std::string PlanText(const std::vector<Plan>& plans);
// The same, for a file: raises EPlanError for a plan the file could not
// give back as it is (a text with a line end or NUL in it, an event's or the
// bonus part's texts that read as other ones, a name empty or given twice).
std::string PlanFileText(const std::vector<Plan>& plans);

// The plans of a plan file's text, at most `mostPlans` of them; raises
// EPlanError. Lines end at LF, CR LF or CR; a UTF-8 byte-order mark before
// the first is no part of it.
std::vector<Plan> ReadPlans(std::string_view text,
                            std::size_t mostPlans = std::numeric_limits<std::size_t>::max());

// The plans of the plan file at `path`, at least one: anything but a
// regular file of at most kPlanFileLimit bytes is refused before it is
// read, without waiting for a writer. Raises EPlanError.
std::vector<Plan> ReadPlanFile(const std::string& path,
                               std::size_t mostPlans = std::numeric_limits<std::size_t>::max());

}  // namespace hensai
