// The borrower's age along the loan: at borrowing, at the first and the
// last payment (完済時年齢, which lenders screen on), and what is still owed
// on turning 60 and 65, when income commonly falls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "calc/schedule/row.h"
#include "calc/schedule/schedule.h"
#include "calc/schedule/summary.h"

namespace hensai {

// The birth year and month as the user gives them, texts read as boxes are.
struct BirthInput {
    std::string year;
    std::string month;
};

// Reads the birth; raises EConvertError for a text that is no integer and
// EEventError for a month outside 1 to 12 or a birth after the borrowing month.
YearMonth ReadBirth(const BirthInput& input, YearMonth borrowing);

// Whole years at a date: the age turns in the birth month.
std::int64_t AgeAt(YearMonth birth, std::int64_t year, std::int64_t month);

// From this age at the last payment the summary warns.
constexpr std::int64_t kScreenedAge = 80;

// What is owed on turning an age: none when that birthday is in or before
// the borrowing month; else the balance after the last row dated before
// it and that row's events (the principal when no row is, 0 once the loan
// has ended), without unpaid interest.
struct BalanceAtAge {
    std::int64_t age;
    std::int64_t year;  // the birthday's month
    std::int32_t month;
    std::optional<double> balance;
    std::int64_t afterRow = 0;  // the row it follows; 0 for the principal
};

struct AgeSummary {
    std::int64_t atBorrowing;
    std::optional<std::int64_t> atFirst;  // none without a row
    std::optional<std::int64_t> atLast;
    bool over80 = false;  // the age at the last row is kScreenedAge or more
    BalanceAtAge at60;
    BalanceAtAge at65;
};

// The state before a row, its events after the row before not yet applied.
using StateBeforeRow = std::function<ScheduleState(std::int64_t row)>;

// The ages over a complete schedule and its summary. Each balance is worked
// out from the state before the last row ahead of the birthday, which
// `stateBefore` gives (a listing's checkpoints, say); by default the rows
// are run from the first. Raises the schedule's errors.
AgeSummary SummarizeAge(const ScheduleStepper& stepper, const ScheduleSummary& summary, YearMonth birth,
                        YearMonth borrowing, const StateBeforeRow& stateBefore = nullptr);

}  // namespace hensai
