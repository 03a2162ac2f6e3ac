/*
 * Works out the yearly home-loan deduction from a plan and the schedule's events. ReadDeduction
 * turns the user's texts into a checked plan, filling cap and period from the table where they are
 * not given. DeductionEvents then gathers what the applied events change: the first one that cuts
 * the term under ten years, and a ratio for each refinance to a larger loan. DeductionFor joins
 * the two with a year's balance and interest. Events must come in row order, because the ratios
 * are walked until the first later year.
 */
#include "calc/schedule/deduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/number/errors.h"
#include "calc/number/extended.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"

namespace hensai {

namespace {

// The law's caps (yen) and periods (years) by move-in year, kind and grade,
// for other households and for 子育て・若者夫婦世帯; a kind, grade and year
// not listed is not admitted. Source: 国税庁 タックスアンサー No.1211-1
// (新築), No.1211-2 (買取再販), No.1211-3 (既存), as revised for move-ins
// from 2026.
struct CapRow {
    HomeKind kind;
    EnergyGrade grade;
    std::int32_t from;
    std::int32_t to;
    std::int64_t cap;
    std::int64_t familyCap;
    std::int32_t years;
};

using enum HomeKind;
using enum EnergyGrade;

// CapOf takes the first row that matches, so the year ranges of one kind and grade must not
// overlap; both ends are inclusive. A gap means not admitted: New with Other has no row after
// 2023, so a 2024 move-in needs a cap and a period from the user.
constexpr CapRow kCaps[] = {
    {New, Certified, 2022, 2023, 50'000'000, 50'000'000, 13},
    {New, Certified, 2024, 2030, 45'000'000, 50'000'000, 13},
    {Resale, Certified, 2022, 2023, 50'000'000, 50'000'000, 13},
    {Resale, Certified, 2024, 2030, 45'000'000, 50'000'000, 13},
    {New, Zeh, 2022, 2023, 45'000'000, 45'000'000, 13},
    {New, Zeh, 2024, 2030, 35'000'000, 45'000'000, 13},
    {Resale, Zeh, 2022, 2023, 45'000'000, 45'000'000, 13},
    {Resale, Zeh, 2024, 2030, 35'000'000, 45'000'000, 13},
    {New, EnergySaving, 2022, 2023, 40'000'000, 40'000'000, 13},
    {New, EnergySaving, 2024, 2025, 30'000'000, 40'000'000, 13},
    {New, EnergySaving, 2026, 2027, 20'000'000, 30'000'000, 13},
    {Resale, EnergySaving, 2022, 2023, 40'000'000, 40'000'000, 13},
    {Resale, EnergySaving, 2024, 2025, 30'000'000, 40'000'000, 13},
    {Resale, EnergySaving, 2026, 2030, 20'000'000, 30'000'000, 13},
    {New, Other, 2022, 2023, 30'000'000, 30'000'000, 13},
    {Resale, Other, 2022, 2023, 30'000'000, 30'000'000, 13},
    {Resale, Other, 2024, 2030, 20'000'000, 20'000'000, 10},
    {Existing, Certified, 2022, 2025, 30'000'000, 30'000'000, 10},
    {Existing, Certified, 2026, 2030, 35'000'000, 45'000'000, 13},
    {Existing, Zeh, 2022, 2025, 30'000'000, 30'000'000, 10},
    {Existing, Zeh, 2026, 2030, 35'000'000, 45'000'000, 13},
    {Existing, EnergySaving, 2022, 2025, 30'000'000, 30'000'000, 10},
    {Existing, EnergySaving, 2026, 2030, 20'000'000, 30'000'000, 13},
    {Existing, Other, 2022, 2030, 20'000'000, 20'000'000, 10},
};

// Compared with TermMonths, which counts both end months: 120 monthly rows reach it, while 20
// half-yearly rows span 115 months and fall short.
constexpr std::int64_t kTenYears = 120;         // months
constexpr std::int64_t kMostYears = 100;
constexpr std::int64_t kMostResidentTax = 97'500;  // yen a year

const char* KindName(HomeKind kind)
{
    switch (kind) {
    case New:
        return "新築";
    case Resale:
        return "買取再販";
    case Existing:
        break;
    }
    return "既存";
}

const char* GradeName(EnergyGrade grade)
{
    switch (grade) {
    case Certified:
        return "認定";
    case Zeh:
        return "ZEH水準";
    case EnergySaving:
        return "省エネ基準適合";
    case Other:
        break;
    }
    return "その他";
}

// A figure given as a box's text; none when empty. From `least` to `most`.
std::optional<std::int64_t> Figure(const std::string& text, const char* name, std::int64_t least,
                                   std::int64_t most = std::numeric_limits<std::int32_t>::max())
{
    // Empty is kept apart from 0: a price of 0 brings the deduction to nothing, an absent one sets
    // no limit.
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    try {
        value = ParseInteger(text);
    } catch (const EConvertError&) {
        throw EConvertError(std::string("住宅ローン控除の") + name + " '" + text + "' は整数ではありません");
    }
    if (value < least)
        throw EEventError(std::string("住宅ローン控除の") + name + " " + std::to_string(value) + " は " +
                          std::to_string(least) + " 以上ではありません");
    if (value > most)
        throw EEventError(std::string("住宅ローン控除の") + name + " " + std::to_string(value) + " は " +
                          std::to_string(most) + " 以下ではありません");
    return value;
}

// "0.7", "1" or "1.0": tenths of a per cent, up to 100 %.
std::int32_t RateTenths(const std::string& text)
{
    const auto tenths = ParseTenths(text);
    if (!tenths || *tenths > 1000)
        throw EConvertError("住宅ローン控除の控除率 '" + text + "' は小数第 1 位までの百分率ではありません");
    return *tenths;
}

// A figure as the whole yen the tables show it (halves away from zero),
// held within 64 bits.
std::int64_t WholeYen(double amount)
{
    // Just under 2^63, since llround has no defined result beyond 64 bits. The negated test also
    // catches NaN, which comes out as the positive limit.
    constexpr double kLimit = 9.0e18;
    if (!(std::fabs(amount) < kLimit))
        return amount < 0 ? -static_cast<std::int64_t>(kLimit) : static_cast<std::int64_t>(kLimit);
    return std::llround(amount);
}

}  // namespace

std::optional<DeductionCap> CapOf(HomeKind kind, EnergyGrade grade, std::int32_t moveIn, bool family)
{
    for (const CapRow& row : kCaps) {
        if (row.kind == kind && row.grade == grade && moveIn >= row.from && moveIn <= row.to)
            return DeductionCap{family ? row.familyCap : row.cap, row.years};
    }
    return std::nullopt;
}

// The move-in year is the first of the period: 2026 with 13 years ends in 2038. Taking 1 off first
// keeps the sum within 32 bits when the last year is the largest one ReadDeduction admits.
std::int32_t DeductionPlan::LastYear() const { return moveIn + (years - 1); }

// Widened to 64 bits by `rows`, as a 32-bit count of half-yearly rows can pass 2^31 months.
std::int64_t TermMonths(std::int64_t rows, std::int32_t monthsPerRow) { return (rows - 1) * monthsPerRow + 1; }

DeductionPlan ReadDeduction(const DeductionInput& input, const LoanTerms& terms, std::int32_t borrowYear)
{
    DeductionPlan plan{};
    // Every year of the period and before it is a line of the yearly table:
    // a move-in within a century of borrowing, a period of at most one.
    plan.moveIn = static_cast<std::int32_t>(
        Figure(input.moveIn, "入居年", std::int64_t{borrowYear} - kMostYears, std::int64_t{borrowYear} + kMostYears)
            .value_or(borrowYear));
    plan.price = Figure(input.price, "取得対価", 0);
    const auto cap = Figure(input.cap, "控除限度額", 0);
    const auto years = Figure(input.years, "控除期間", 1, kMostYears);
    // 7 tenths of a per cent, the 0.7 % used when no rate is given.
    plan.rateTenths = input.rate.empty() ? 7 : RateTenths(input.rate);
    plan.incomeTax = Figure(input.incomeTax, "所得税額", 0);
    plan.taxableIncome = Figure(input.taxableIncome, "課税総所得金額等", 0);
    // DeductionFor tests incomeTax alone before it reads both figures, so one without the other
    // must not get past here.
    if (plan.incomeTax.has_value() != plan.taxableIncome.has_value())
        throw EEventError("住宅ローン控除: 所得税額と課税総所得金額等は両方を指定してください");

    const bool inTable = plan.moveIn >= kFirstTableYear && plan.moveIn <= kLastTableYear;
    const auto fromTable = inTable ? CapOf(input.kind, input.grade, plan.moveIn, input.family) : std::nullopt;
    // Past this test either the table has a row or both figures were given, which is what lets the
    // lines below read fromTable when one of them is absent.
    if (!fromTable && !(cap && years)) {
        if (!inTable)
            throw EEventError("住宅ローン控除: 入居年 " + std::to_string(plan.moveIn) + " は表 (" +
                              std::to_string(kFirstTableYear) + "〜" + std::to_string(kLastTableYear) +
                              " 年) にないため、控除限度額と控除期間を指定してください");
        throw EEventError("住宅ローン控除: " + std::to_string(plan.moveIn) + " 年入居の" + KindName(input.kind) + "・" +
                          GradeName(input.grade) + "は表では対象外のため、控除限度額と控除期間を指定してください");
    }
    plan.capFromTable = !cap;
    plan.yearsFromTable = !years;
    plan.cap = cap ? *cap : fromTable->cap;
    plan.years = static_cast<std::int32_t>(years ? *years : fromTable->years);
    // Every year of the period is a year of dates.
    if (std::int64_t{plan.moveIn} + (plan.years - 1) > std::numeric_limits<std::int32_t>::max())
        throw EIntOverflow();

    // A count below 1 is taken as one row so that the term is at least a month; the result is held
    // to 32 bits.
    plan.plainMonths = static_cast<std::int32_t>(
        std::min<std::int64_t>(TermMonths(std::max(terms.Kaisuu, 1), terms.KubunTsuki), INT32_MAX));
    plan.eligible = terms.Kaisuu >= 1 && TermMonths(terms.Kaisuu, terms.KubunTsuki) >= kTenYears;
    plan.borrowYear = borrowYear;
    plan.firstRowYear = terms.SyokaiNen;
    plan.gankin = terms.Gankin;
    return plan;
}

void DeductionEvents::Event(const EventOutcome& outcome)
{
    const ScheduleEvent& event = *outcome.event;
    // A skipped event changes neither the balance nor the term, so it leaves no trace here.
    if (!outcome.applied)
        return;
    if (event.kind == ScheduleEvent::Kind::Refinance) {
        // The new loan counts from its own first row.
        loanStart_ = event.afterRow;
        // A refinance to the same or a smaller loan needs no ratio: its balances count in full.
        if (outcome.refinancedFrom < outcome.balance)
            ratios_.push_back({event.date.year, outcome.refinancedFrom, outcome.balance});
        // loanStart_ has already moved, so the difference is the new loan's own row count: after
        // row 60 with last row 170, a monthly loan has 110 months and ends the deduction. An
        // earlier end is kept.
        if (!end_ && TermMonths(outcome.last - loanStart_, monthsPerRow_) < kTenYears)
            end_ = DeductionEnd{event.date.year, event.afterRow, event.date.month, true};
        return;
    }
    // A prepayment that clears the loan records no end. The term is measured from the current
    // loan's first row, including the rows already paid.
    if (end_ || event.kind != ScheduleEvent::Kind::Prepayment || outcome.balance <= 0 ||
        TermMonths(outcome.last - loanStart_, monthsPerRow_) >= kTenYears)
        return;
    end_ = DeductionEnd{event.date.year, event.afterRow, event.date.month};
}

std::optional<DeductionEnd> EndWithin(const DeductionPlan& plan, const DeductionEvents& events)
{
    const auto& end = events.End();
    if (!plan.eligible || !end || end->year > plan.LastYear())
        return std::nullopt;
    return end;
}

double DeductionEvents::CountedBalance(std::int64_t year, double balance) const
{
    // Each ratio in turn, the floor taken each time.
    for (const Ratio& ratio : ratios_) {
        // A refinance counts from the end of its own year. Stopping here relies on the ratios
        // being in year order.
        if (ratio.year > year)
            break;
        // Exact in 128 bits: balances and loans are whole yen below 2^63.
        const Int128 product = static_cast<Int128>(WholeYen(balance)) * WholeYen(ratio.before);
        // Multiplied before dividing, so the one loss is the floor: 10,500,000 left of a
        // 21,000,000 loan that replaced 20,000,000 counts as 10,000,000.
        balance = static_cast<double>(static_cast<std::int64_t>(product / WholeYen(ratio.after)));
    }
    return balance;
}

double BalanceWithoutRow(const DeductionPlan& plan, std::int64_t year)
{
    // Borrowed in 2025 with a first row in 2026, the end of 2025 has the whole principal.
    return year >= plan.borrowYear && year < plan.firstRowYear ? plan.gankin : 0;
}

std::optional<DeductionYear> DeductionFor(const DeductionPlan& plan, std::int64_t year, double yearEndBalance,
                                          double interest, const DeductionEvents& events)
{
    if (!plan.InPeriod(year))
        return std::nullopt;
    const auto& end = events.End();
    // The smallest of the balance, the cap and the price, in whole yen.
    const double counted = events.CountedBalance(year, yearEndBalance);
    // The cap is compared before rounding, so a balance at or over it gives the cap exactly.
    std::int64_t base = counted >= static_cast<double>(plan.cap) ? plan.cap : WholeYen(counted);
    // With no price the base is compared with itself and stays; a negative balance counts as 0.
    base = std::max<std::int64_t>(0, std::min(base, plan.price.value_or(base)));
    const bool ended = !plan.eligible || (end && year >= end->year);
    // Dividing by 100,000 applies the tenths of a per cent and drops what is below 100 yen in one
    // step: 23,456,789 at 7 gives 1,641, so 164,100 yen. From the end's year on the amount is 0,
    // though the base is still reported.
    DeductionYear deduction{base, ended ? 0 : base * plan.rateTenths / 100'000 * 100, 0, std::nullopt};
    // Negative when the interest is more than the deduction.
    deduction.lessInterest = deduction.amount - WholeYen(interest);
    if (plan.incomeTax) {
        // Income tax takes its share first, then resident tax up to the smaller of 5 % of taxable
        // income and the yearly limit. Of 210,000 with income tax 100,000 and taxable income
        // 3,000,000, resident tax takes 97,500 and 12,500 is lost; the three parts add up to the
        // amount.
        const std::int64_t it = std::min(deduction.amount, *plan.incomeTax);
        const std::int64_t rt =
            std::min({deduction.amount - it, *plan.taxableIncome * 5 / 100, kMostResidentTax});
        deduction.tax = TaxSplit{it, rt, deduction.amount - it - rt};
    }
    return deduction;
}

}  // namespace hensai
