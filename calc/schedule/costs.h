// 諸費用 at borrowing — 事務手数料, 保証料 and the rest — each paid in cash
// or added to the loan, what the loan then costs in all (総支払額), and the
// effective annual rate (実質金利) of the money received against every yen
// paid for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calc/schedule/age.h"
#include "calc/schedule/row.h"
#include "calc/schedule/schedule.h"
#include "calc/schedule/summary.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

// One cost as the user gives it: its text (empty when not given) and
// whether it is added to the loan rather than paid in cash.
struct CostInput {
    std::string amount;
    bool added = false;
};

struct CostsInput {
    CostInput fee;        // 事務手数料: yen, or a per cent of the loan ("2.2%")
    CostInput guarantee;  // 保証料: yen
    CostInput other;      // その他 (stamp duty, registration, the scrivener): yen
    bool effectiveRate = false;  // 実質金利 asked for without costs

    bool Given() const { return !fee.amount.empty() || !guarantee.amount.empty() || !other.amount.empty(); }
    // What the summary's 諸費用 block is shown for.
    bool Shown() const { return Given() || effectiveRate; }
};

struct BorrowingCost {
    std::int64_t amount = 0;
    bool added = false;
    bool given = false;
    std::optional<std::int32_t> perCentThousandths;  // the fee given as a per cent
};

struct BorrowingCosts {
    BorrowingCost fee;
    BorrowingCost guarantee;
    BorrowingCost other;
    std::int64_t borrowed = 0;  // the principal as typed: what the borrower receives before cash costs

    std::int64_t Cash() const;
    std::int64_t Loan() const;
};

// Reads the three costs against the typed principal, in the order fee,
// guarantee, other: raises EConvertError for a text that is no yen amount
// (or, for the fee, no per cent) and EEventError for a cost below 0, a per
// cent with more than three decimals or above 100 %.
BorrowingCosts ReadCosts(const CostsInput& input, const LoanTerms& terms);

// The principal the schedule is worked out on: the typed one with the
// costs added to the loan; raises EIntOverflow past 2,147,483,647.
void AddCostsToLoan(const BorrowingCosts& costs, LoanTerms& terms);

// 総支払額: the total paid, the cash costs at borrowing and every applied
// 借り換え's cash costs.
double WholeCost(const ScheduleSummary& summary, const BorrowingCosts& costs);

// Why a schedule has no effective rate, in the order the reasons are tested.
enum class NoEffectiveRate {
    Costs,  // nothing is received: the cash costs take the whole loan
    Tau,    // a payment in or before the borrowing month
    Long,   // a payment more than 16,383 months after it
    Below,  // the payments do not repay what was received
    Above,  // above 24 % a year
};
const char* ReasonWord(NoEffectiveRate reason);  // costs, tau, long, below, above

struct EffectiveRate {
    std::optional<std::int64_t> thousandths;  // of a per cent a year, rounded half away from zero
    NoEffectiveRate reason = NoEffectiveRate::Costs;  // when there is none
};

// The monthly rate at which the payments' present value at the borrowing
// month is what was received (the typed principal less the cash costs),
// found by bisection, as a yearly per cent. The rows of payments beyond
// 16,383 months are never worked out; raises the schedule's errors.
EffectiveRate EffectiveRateOf(const ScheduleStepper& stepper, const BorrowingCosts& costs, YearMonth borrowing);

// The 諸費用 block's figures.
struct CostsSummary {
    BorrowingCosts costs;
    double wholeCost;
    EffectiveRate rate;
};
CostsSummary SummarizeCosts(const ScheduleStepper& stepper, const ScheduleSummary& summary,
                            const BorrowingCosts& costs, YearMonth borrowing);

// What the borrower adds to a schedule's figures: the costs at borrowing
// (when a cost is given or the effective rate asked for) and the birth.
struct BorrowerFigures {
    YearMonth borrowing{};
    std::optional<BorrowingCosts> costs;
    std::optional<YearMonth> birth;
};

// Reads the costs (when given, or the effective rate asked for) against the
// typed terms and adds those for the loan to `terms`, then the birth against
// the borrowing month of `inputs`, which ReadInput has read: in that order,
// raising their refusals.
BorrowerFigures ReadBorrower(const CostsInput& costs, const std::optional<BirthInput>& birth, const LoanInputs& inputs,
                             LoanTerms& terms);

// "0.934": thousandths (0 or more) of a per cent with three decimals.
std::string ThousandthsText(std::int64_t thousandths);

// "2.2%": a per cent given in thousandths, as typed without its trailing zeros.
std::string PerCentText(std::int32_t thousandths);

// The borrowing date's year and month from the boxes, which ReadInput has read.
YearMonth BorrowingMonth(const LoanInputs& inputs);

}  // namespace hensai
