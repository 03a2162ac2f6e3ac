// The two repayment schedules as resumable steppers: each works out what it
// needs before the first row (raising the errors of those steps), and then
// gives the row that follows any running state, so that a listing can be
// computed once and any part of it recomputed later from a saved state.
#pragma once

#include <cstdint>
#include <variant>

#include "calc/extended.h"
#include "calc/listing.h"
#include "calc/loan_terms.h"

namespace hensai {

// The buttons' tags: 1 "元金均等返済", 2 "元利均等返済".
enum class RepaymentMethod { EqualPrincipal = 1, LevelPayment = 2 };

// Where a schedule stands between two rows.
struct ScheduleState {
    std::int64_t next;  // number of the next row; counts past the last row without overflowing
    YearMonth date;     // payment date of the next row
    double balance;     // balance before the next row
    double total;       // total paid before the next row
};

// What both schedules share: the rows they make, where they start, and the
// step from one row to the next.
class StepperBase {
public:
    std::int64_t RowCount() const { return rowCount_; }
    ScheduleState Start() const { return {1, {terms_.SyokaiNen, terms_.SyokaiTsuki}, terms_.Gankin, 0}; }
    // On past `row`; the date step raises EIntOverflow when the year overflows.
    void Advance(ScheduleState& state, const ListingRow& row) const
    {
        state.balance = row.balance;
        state.total = row.total;
        ++state.next;
        state.date = NextPaymentMonth(row.year, row.month, terms_.KubunKaisuu);
    }

protected:
    explicit StepperBase(const LoanTerms& terms) : terms_(terms), rowCount_(terms.Kaisuu > 0 ? terms.Kaisuu : 0) {}

    LoanTerms terms_;
    std::int64_t rowCount_;
};

// Equal principal: every payment repays the same whole yen of principal.
class EqualPrincipalStepper : public StepperBase {
public:
    explicit EqualPrincipalStepper(const LoanTerms& terms);
    ListingRow Row(const ScheduleState& state) const;

private:
    double portion_;
    Extended periodRate_;  // a double, kept widened
};

// Level payments: every payment but the first and the last is the same P.
class LevelPaymentStepper : public StepperBase {
public:
    explicit LevelPaymentStepper(const LoanTerms& terms);
    ListingRow Row(const ScheduleState& state) const;

private:
    // The first row and the last, which differ from the rows between.
    ListingRow EdgeRow(const ScheduleState& state) const;

    double r_;
    double P_;
    std::int32_t firstMonths_;
};

// Inline, so that the loops that work out millions of rows keep their values in registers.
inline ListingRow EqualPrincipalStepper::Row(const ScheduleState& state) const
{
    // The last payment repays what is left.
    const double portion = state.next == terms_.Kaisuu ? state.balance : portion_;
    const Extended before = state.balance;  // widened once for its two uses
    const double interest = Store(Mul(before, periodRate_));
    const double payment = Store(Add(portion, interest));
    const double total = Store(Add(state.total, payment));
    const double balance = Store(Sub(before, portion));
    return {static_cast<std::int32_t>(state.next), state.date.year, state.date.month, payment, interest, portion,
            total, balance};
}

inline ListingRow LevelPaymentStepper::Row(const ScheduleState& state) const
{
    const double B = state.balance;
    if (state.next == 1 || state.next == terms_.Kaisuu) [[unlikely]]
        return EdgeRow(state);
    const double interest = Store(Int(Mul(B, r_)));
    const double principal = Store(Sub(P_, interest));
    const double balance = Store(Sub(B, principal));
    const double total = Store(Add(state.total, P_));
    return {static_cast<std::int32_t>(state.next), state.date.year, state.date.month, P_, interest, principal,
            total, balance};
}

using ScheduleStepper = std::variant<EqualPrincipalStepper, LevelPaymentStepper>;

ScheduleStepper MakeStepper(RepaymentMethod method, const LoanTerms& terms);

std::int64_t RowCount(const ScheduleStepper& stepper);
ScheduleState Start(const ScheduleStepper& stepper);

// Computes the rows from state.next up to but not including `end`, calling
// onRow(row) for each before stepping past it, for as long as keepGoing()
// says so. An error leaves `state` after the last row handed to onRow.
template <typename KeepGoing, typename OnRow>
void RunRowsWhile(const ScheduleStepper& stepper, ScheduleState& state, std::int64_t end, KeepGoing&& keepGoing,
                  OnRow&& onRow)
{
    std::visit(
        [&](const auto& method) {
            while (state.next < end && keepGoing()) {
                const ListingRow row = method.Row(state);
                onRow(row);
                method.Advance(state, row);
            }
        },
        stepper);
}

template <typename OnRow>
void RunRows(const ScheduleStepper& stepper, ScheduleState& state, std::int64_t end, OnRow&& onRow)
{
    RunRowsWhile(stepper, state, end, [] { return true; }, onRow);
}

// The listing of equal-principal repayment ("元金均等返済"): emptied, the
// header, then a row per payment. Leaves the final balance in terms.Gankin.
void MakeGankinKintou(LoanTerms& terms, Listing& listing);

// The listing of level repayment ("元利均等返済").
void MakeGanriKintou(const LoanTerms& terms, Listing& listing);

// x to the power n by square-and-multiply, storing to double after every
// multiplication (the last, unneeded square included).
double Ruijou(double x, std::int32_t n);

}  // namespace hensai
