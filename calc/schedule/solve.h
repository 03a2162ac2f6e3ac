// The questions asked before a schedule: how much can I borrow with what I
// can pay (借入可能額), and how long to repay with it (返済期間), and the
// burden ratio (返済負担率) banks screen a loan on. Level payments, monthly,
// alone: the regular payment rises with the loan and falls with the term,
// so each answer is a bisection of some thirty payments worked out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calc/schedule/row.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

// What can be paid, as given: a monthly budget, or a yearly income with a
// burden ratio (per cent, one decimal at most) and other yearly repayments.
// Each an integer text read as a box is read; empty when not given.
struct BudgetInput {
    std::string budget;
    std::string income;
    std::string burden;
    std::string otherRepayments;
};

struct Budget {
    std::int64_t monthly;  // M
    std::optional<std::int64_t> income;  // Y, when the budget came from it
    std::int32_t burdenTenths;           // ρ
    std::int64_t otherRepayments;        // O
};

// The default burden ratio for a yearly income: 30 % below 4,000,000 yen, else 35 %.
std::int32_t DefaultBurdenTenths(std::int64_t income);

// Reads the budget's figures and works out the monthly budget, whatever it
// comes to; raises EConvertError for a figure that is no number (or too
// large for a box), EEventError for both a budget and an income, neither,
// an income below 1 or other repayments below 0.
Budget ReadBudgetFigures(const BudgetInput& input);
// The same for the questions, which need something to pay with: raises
// EEventError for a monthly budget of 0 or less too.
Budget ReadBudget(const BudgetInput& input);

// 借入額の刻み, read as a box is read; raises EConvertError for no number,
// EEventError below 1 yen.
std::int32_t ReadStep(const std::string& text);

// Refuses (EEventError) what the questions are not asked of: equal
// principal, twice-yearly repayment, a bonus part or events.
void CheckSolvable(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario);

// The regular level payment for `principal` over `payments` payments, the
// other terms as they stand; raises the schedule's errors.
double RegularPayment(const LoanTerms& terms, double principal, std::int32_t payments);

// 返済負担率 in tenths of a per cent: `count` payments of `payment` a year
// (and a bonus part's two payments), with the other repayments, over the
// yearly income of the budget, the floor taken; exact, raising
// EIntOverflow for a payment or a ratio beyond 64 bits.
std::int64_t BurdenTenths(const Budget& budget, std::int32_t count, double payment, double bonusPayment = 0);

// 返済負担率 of a schedule as it stands, from the payment in force at the
// start (with a bonus part, a year's monthly payments and two bonus
// payments), `paymentsAYear` of them a year: none without an income, nor for
// equal principal.
std::optional<std::int64_t> PlanBurdenTenths(const ScheduleSummary& summary, std::int32_t paymentsAYear,
                                             const Budget& budget);

struct PrincipalAnswer {
    std::optional<std::int64_t> principal;  // none when the smallest step's payment is over the budget
    double payment = 0;                     // for the principal, or for the step when none
    std::optional<std::int64_t> burdenTenths;
};
// The largest multiple of `step`, at most 2,147,483,647, whose payment over
// the terms' payments is within the budget.
PrincipalAnswer SolvePrincipal(const LoanTerms& terms, const Budget& budget, std::int64_t step);

struct PaymentsAnswer {
    std::optional<std::int32_t> payments;  // none when the longest term's payment is over the budget
    YearMonth last{};
    double payment = 0;  // for the payments, or for the longest term when none
};
// The fewest payments, at most the terms' own, whose payment for the
// terms' principal is within the budget.
PaymentsAnswer SolvePayments(const LoanTerms& terms, const Budget& budget);

}  // namespace hensai
