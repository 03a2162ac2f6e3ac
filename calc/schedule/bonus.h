// ボーナス併用払い: the loan split into a monthly part and a bonus part, each
// repaid as a loan of its own — the monthly part in every row, the bonus
// part in the rows of the two bonus months — and listed as their sums.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "calc/number/bits.h"
#include "calc/schedule/steppers.h"

namespace hensai {

// The bonus part as its checks leave it.
struct BonusPlan {
    double amount;             // Gb, the part of the loan repaid in bonus months
    std::int32_t months[2];    // M and the month six away, ascending
    std::int64_t rows;         // nb: the rows whose month is a bonus month
    std::int64_t firstRow;     // j1: the first of them
};

// Among rows 1 … kaisuu of a monthly schedule from firstYear/firstMonth:
// how many fall in month a or b (1 to 12), and the first that does (0 for
// none). A row whose date the year cannot reach is no row.
struct BonusRows {
    std::int64_t count;
    std::int64_t first;
};
BonusRows CountBonusRows(std::int32_t firstYear, std::int32_t firstMonth, std::int32_t kaisuu, std::int32_t a,
                         std::int32_t b);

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
    double bonusBalance;    // the bonus part's, after the row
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
    const std::vector<RatePath>& Paths() const { return monthly_.Paths(); }
    const ScenarioEvents& AllEvents() const { return monthly_.AllEvents(); }
    const std::shared_ptr<const ScenarioEvents>& SharedEvents() const { return monthly_.SharedEvents(); }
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
        state.bonusBalance = row.bonusBalance;
        state.bonusRowsDone += row.inBonusMonth ? 1 : 0;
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

// The sum of two whole numbers as Store(Add(a, b)) gives it, cheaper: below
// 2^62 their exact sum fits the extended significand, so the double sum,
// rounded once, is the same value. Balances and principal parts are whole
// numbers, and with level payments every amount is.
[[gnu::always_inline]] inline double SumOfWholes(double a, double b)
{
    // Both below 2^62: their biased exponents below 1023 + 62, read from the bits.
    constexpr std::uint64_t kExponent = 0x7ff0'0000'0000'0000;
    constexpr std::uint64_t kTwoToThe62 = std::uint64_t{1023 + 62} << 52;
    if (std::max(BitsOf(a) & kExponent, BitsOf(b) & kExponent) <
        kTwoToThe62) [[likely]]
        return a + b;
    return Store(Add(a, b));
}

template <typename Monthly>
[[gnu::always_inline]] inline BonusFigures WithBonus<Monthly>::BonusRow(double balance, std::int64_t number) const
{
    const bool first = number == 1;
    const bool last = number == plan_.rows;
    if constexpr (kLevel) {
        double interest = first ? Store(Int(Mul(Mul(balance, terms_.RiritsuTsuki), firstMonths_)))
                                : Store(Int(Mul(balance, rate_)));
        double payment = last ? Store(Add(balance, interest)) : bonusPayment_;
        const double principal = SumOfWholes(payment, -interest);
        const double after = SumOfWholes(balance, -principal);
        if (first) {
            // The row shows the interest of the actual first period, as row 1 of the monthly part does.
            interest = Store(Int(Mul(Add(Mul(shownMonths_, terms_.RiritsuTsuki), Mul(terms_.KikanHi, terms_.RiritsuHi)),
                                     plan_.amount)));
            payment = Store(Add(principal, interest));
        }
        return {payment, interest, principal, after};
    } else {
        // Row i lies i months after borrowing: the first bonus row carries
        // j1 months of interest, the later ones half a year's.
        const double portion = last ? balance : bonusPayment_;
        const double interest = first ? Store(Mul(Mul(balance, monthlyRate_), static_cast<std::int32_t>(plan_.firstRow)))
                                      : Store(Mul(balance, rate_));
        return {Store(Add(portion, interest)), interest, portion, SumOfWholes(balance, -portion)};
    }
}

template <typename Monthly>
[[gnu::always_inline]] inline BonusListingRow WithBonus<Monthly>::Row(const ScheduleState& state) const
{
    BonusListingRow row;
    row.inBonusMonth = state.date.month == plan_.months[0] || state.date.month == plan_.months[1];
    // A bonus row's total is worked out from the sum.
    if constexpr (kLevel)
        static_cast<ListingRow&>(row) = monthly_.Row(state);
    else
        static_cast<ListingRow&>(row) = row.inBonusMonth ? monthly_.template Row<false>(state) : monthly_.Row(state);
    row.monthlyBalance = row.balance;
    if (row.inBonusMonth) [[unlikely]] {
        row.bonus = BonusRow(state.bonusBalance, state.bonusRowsDone + 1);
        if constexpr (kLevel) {
            row.payment = SumOfWholes(row.payment, row.bonus.payment);
            row.interest = SumOfWholes(row.interest, row.bonus.interest);
            row.total = SumOfWholes(state.total, row.payment);
        } else {
            row.payment = Store(Add(row.payment, row.bonus.payment));
            row.interest = Store(Add(row.interest, row.bonus.interest));
            row.total = Store(Add(state.total, row.payment));
        }
        row.principal = SumOfWholes(row.principal, row.bonus.principal);
        row.bonusBalance = row.bonus.balance;
    } else {
        // The monthly part's total is already the sum: it adds the same
        // payment to the same total.
        row.bonusBalance = state.bonusBalance;
    }
    row.balance = SumOfWholes(row.monthlyBalance, row.bonusBalance);
    return row;
}

}  // namespace hensai
