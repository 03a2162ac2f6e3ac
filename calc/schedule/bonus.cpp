#include "calc/schedule/bonus.h"

#include <algorithm>
#include <limits>

namespace hensai {

namespace {

LoanTerms MonthlyPartOf(LoanTerms terms, double bonusAmount)
{
    terms.Gankin = Store(Sub(terms.Gankin, bonusAmount));
    return terms;
}

}  // namespace

BonusRows CountBonusRows(std::int32_t firstYear, std::int32_t firstMonth, std::int32_t kaisuu, std::int32_t a,
                         std::int32_t b)
{
    // The months run m0, m0 + 1, … up to 12 (or m0 alone from 12 on), then
    // 1 to 12 over and over, as long as the year can count on.
    const std::int64_t m0 = firstMonth;
    const std::int64_t head = m0 < 12 ? 12 - m0 + 1 : 1;
    const std::int64_t reachable = head + 12 * (std::int64_t{std::numeric_limits<std::int32_t>::max()} - firstYear);
    const std::int64_t rows = std::clamp<std::int64_t>(kaisuu, 0, reachable);
    const std::int64_t inHead = std::min(rows, head);
    const std::int64_t cycled = rows - inHead;
    BonusRows found{0, 0};
    const auto firstAt = [&](std::int64_t row) {
        if (found.first == 0 || row < found.first)
            found.first = row;
    };
    for (const std::int64_t month : {std::int64_t{a}, std::int64_t{b}}) {
        if (month >= m0 && month <= m0 + inHead - 1) {
            ++found.count;
            firstAt(month - m0 + 1);
        }
        if (month - 1 < cycled) {
            found.count += (cycled - 1 - (month - 1)) / 12 + 1;
            firstAt(head + month);
        }
    }
    return found;
}

template <typename Monthly>
WithBonus<Monthly>::WithBonus(const LoanTerms& terms, const BonusPlan& plan)
    : terms_(terms), plan_(plan), monthly_(MonthlyPartOf(terms, plan.amount))
{
    const auto j1 = static_cast<std::int32_t>(plan.firstRow);
    const auto nb = static_cast<std::int32_t>(plan.rows);
    if constexpr (kLevel) {
        // The level payment of the bonus part: nb payments half a year
        // apart, the first j1 months after the borrowing month's period.
        rate_ = Store(Mul(6, terms.RiritsuTsuki));
        const FirstLevelPayment first = LevelPaymentAfterFirstPeriod(plan.amount, nb, rate_, terms, j1);
        bonusPayment_ = first.payment;
        firstMonths_ = first.firstMonths;
        shownMonths_ = SubInt(firstMonths_, 1);
    } else {
        bonusPayment_ = Store(Int(Div(plan.amount, nb)));
        rate_ = Store(Div(terms.Riritsu, 2));
        monthlyRate_ = Store(Div(terms.Riritsu, 12));
    }
}

template class WithBonus<EqualPrincipalStepper>;
template class WithBonus<LevelPaymentStepper>;

}  // namespace hensai
