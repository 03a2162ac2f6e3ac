// ボーナス併用払い: the loan split into a monthly part and a bonus part, each
// repaid as a loan of its own — the monthly part in every row, the bonus
// part in the rows of the two bonus months — and listed as their sums.
#pragma once

#include <cstdint>
#include <type_traits>

#include "calc/schedule/steppers.h"

namespace hensai {

// The bonus part as its checks leave it.
struct BonusPlan {
    double amount;             // Gb, the part of the loan repaid in bonus months
    std::int32_t months[2];    // M and the month six away, ascending
    std::int64_t rows;         // nb: the rows whose month is a bonus month
    std::int64_t firstRow;     // j1: the first of them
};

// Among rows 1 … kaisuu of a monthly schedule from firstMonth: how many
// fall in month a or b (1 to 12), and the first that does (0 for none).
struct BonusRows {
    std::int64_t count;
    std::int64_t first;
};
BonusRows CountBonusRows(std::int32_t firstMonth, std::int32_t kaisuu, std::int32_t a, std::int32_t b);

// The bonus part's own figures in a bonus row.
struct BonusFigures {
    double payment;
    double interest;
    double principal;
    double balance;  // the bonus part's, after the row
};

// A row with a bonus part: the sums as the listing shows them, and what
// each part brings to them.
struct BonusListingRow : ListingRow {
    bool inBonusMonth;
    BonusFigures bonus;     // in a bonus row
    double monthlyBalance;  // the monthly part's, after the row
};

// A stepper of the monthly part (either method) with the bonus part beside it.
template <typename Monthly>
class WithBonus {
public:
    static constexpr bool kLevel = std::is_same_v<Monthly, LevelPaymentStepper>;

    // Works out both parts' payments, the monthly part's first: raises
    // their errors before the first row.
    WithBonus(const LoanTerms& terms, const BonusPlan& plan);

    std::int64_t RowCount() const { return monthly_.RowCount(); }
    const std::vector<ScheduleEvent>& Events() const { return monthly_.Events(); }
    const LoanTerms& Terms() const { return terms_; }
    const BonusPlan& Plan() const { return plan_; }
    const Monthly& MonthlyPart() const { return monthly_; }
    // Level: the bonus part's payment Pb; equal principal: its principal
    // portion as first worked out.
    double BonusPayment() const { return bonusPayment_; }

    ScheduleState Start() const
    {
        ScheduleState state = monthly_.Start();
        state.bonusBalance = plan_.amount;
        return state;
    }
    BonusListingRow Row(const ScheduleState& state) const;
    void Advance(ScheduleState& state, const BonusListingRow& row) const
    {
        state.balance = row.monthlyBalance;
        if (row.inBonusMonth) {
            state.bonusBalance = row.bonus.balance;
            ++state.bonusRowsDone;
        }
        state.total = row.total;
        ++state.next;
        state.date = NextPaymentMonth(row.year, row.month, terms_.KubunKaisuu);
    }
    // A bonus part goes with no events.
    void Apply(const ScheduleEvent&, ScheduleState&, EventOutcome&) const {}

private:
    BonusFigures BonusRow(double balance, std::int64_t number) const;

    LoanTerms terms_;  // the whole loan's
    BonusPlan plan_;
    Monthly monthly_;  // made from the terms less the bonus part
    double bonusPayment_;
    // Level: the bonus part's rate per half year, the months of interest of
    // its first row, and the months before its first period's days.
    double rate_;
    std::int32_t firstMonths_ = 0;
    std::int32_t shownMonths_ = 0;
    // Equal principal: the monthly period rate, for the first bonus row.
    double monthlyRate_ = 0;
};

extern template class WithBonus<EqualPrincipalStepper>;
extern template class WithBonus<LevelPaymentStepper>;

template <typename Monthly>
inline BonusListingRow WithBonus<Monthly>::Row(const ScheduleState& state) const
{
    BonusListingRow row{monthly_.Row(state), false, {}, 0};
    row.monthlyBalance = row.balance;
    double bonusBalance = state.bonusBalance;
    if (state.date.month == plan_.months[0] || state.date.month == plan_.months[1]) [[unlikely]] {
        row.inBonusMonth = true;
        row.bonus = BonusRow(state.bonusBalance, state.bonusRowsDone + 1);
        row.payment = Store(Add(row.payment, row.bonus.payment));
        row.interest = Store(Add(row.interest, row.bonus.interest));
        row.principal = Store(Add(row.principal, row.bonus.principal));
        bonusBalance = row.bonus.balance;
    }
    row.total = Store(Add(state.total, row.payment));
    row.balance = Store(Add(row.monthlyBalance, bonusBalance));
    return row;
}

}  // namespace hensai
