// 住宅ローン控除: each year of its period, 0.7 % of the loan's year-end
// balance within a cap the law sets by move-in year and kind of home, the
// 100 yen below cut off; what income tax and resident tax can take of it;
// and the 10-year rule, by which a loan repaid over fewer than ten years
// has none. An estimate from the schedule as it stands, never tax advice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/schedule/schedule.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

enum class HomeKind { New, Resale, Existing };                 // 新築, 買取再販, 既存
enum class EnergyGrade { Certified, Zeh, EnergySaving, Other };  // 認定, ZEH水準, 省エネ基準適合, その他

// The law's cap and period for a move-in year, kind and grade, when it
// admits them: `family` is 子育て・若者夫婦世帯.
struct DeductionCap {
    std::int64_t cap;
    std::int32_t years;
};
std::optional<DeductionCap> CapOf(HomeKind kind, EnergyGrade grade, std::int32_t moveIn, bool family);

// The move-in years the table covers.
constexpr std::int32_t kFirstTableYear = 2022;
constexpr std::int32_t kLastTableYear = 2030;

// As the user gives it: each figure a text read as a box is read, empty
// when not given.
struct DeductionInput {
    HomeKind kind = HomeKind::New;
    EnergyGrade grade = EnergyGrade::Other;
    std::string moveIn;  // 入居年; the borrowing year when empty
    bool family = false;
    std::string price;          // 取得対価
    std::string cap;            // the cap, overriding the table's
    std::string years;          // the period, overriding the table's
    std::string rate;           // per cent with at most one decimal (0.7)
    std::string incomeTax;      // 所得税額, with
    std::string taxableIncome;  // 課税総所得金額等
};

struct DeductionPlan {
    std::int32_t moveIn;      // Y0
    std::int64_t cap;         // L
    std::int32_t years;       // n
    std::int32_t rateTenths;  // c10: tenths of a per cent
    std::optional<std::int64_t> price;
    std::optional<std::int64_t> incomeTax;
    std::optional<std::int64_t> taxableIncome;
    bool capFromTable;
    bool yearsFromTable;
    // The schedule without events repays over ten years or more.
    bool eligible;
    std::int32_t plainMonths;  // its term in months, first row's month to last's
    // What a year without a row has: the loan from the borrowing year up to
    // the year before the first row's.
    std::int32_t borrowYear;
    std::int32_t firstRowYear;
    double gankin;

    std::int32_t LastYear() const;
    bool InPeriod(std::int64_t year) const { return year >= moveIn && year <= LastYear(); }
};

// Reads and checks the input against the terms and the borrowing year (the
// terms keep only the first period's length), before any row: raises
// EConvertError for a figure that is no number (naming it), EEventError for
// a kind and grade the table does not admit for the move-in year without a
// cap and a period given, a move-in year outside the table without both, a
// figure out of range, or tax figures given one without the other;
// EIntOverflow for a period that runs past the year 2,147,483,647.
DeductionPlan ReadDeduction(const DeductionInput& input, const LoanTerms& terms, std::int32_t borrowYear);

// The months from the first row's month to the last's, both counted, of
// `rows` rows one period of `monthsPerRow` apart.
std::int64_t TermMonths(std::int64_t rows, std::int32_t monthsPerRow);

// A prepayment that left a balance and brought the term under ten years
// ends the deduction from the year of its row on; so does a 借り換え whose
// new loan runs under ten years (and later prepayments count from it).
struct DeductionEnd {
    std::int32_t year;
    std::int64_t afterRow;
    std::int32_t month;  // of that row
    bool byRefinance = false;
    // The event as the listing names it.
    const char* EventName() const { return byRefinance ? "借り換え" : "繰上返済"; }
};

// What a schedule's events make of the deduction, taken in as they apply:
// the first end, and each refinance to a larger loan, whose balances then
// count in the ratio of the loan before to the new one.
class DeductionEvents {
public:
    DeductionEvents() = default;
    explicit DeductionEvents(std::int32_t monthsPerRow) : monthsPerRow_(monthsPerRow) {}
    void Event(const EventOutcome& outcome);
    const std::optional<DeductionEnd>& End() const { return end_; }
    // The balance of year `year`'s end as the deduction counts it.
    double CountedBalance(std::int64_t year, double balance) const;

private:
    struct Ratio {
        std::int32_t year;
        double before;  // A
        double after;   // B'
    };
    std::int32_t monthsPerRow_ = 1;
    std::int64_t loanStart_ = 0;  // the row before the loan's first: a refinance's
    std::optional<DeductionEnd> end_;
    std::vector<Ratio> ratios_;
};

// The end the events made, when it ended a deduction there was: within the
// period, of a loan repaid over ten years or more.
std::optional<DeductionEnd> EndWithin(const DeductionPlan& plan, const DeductionEvents& events);

struct TaxSplit {
    std::int64_t incomeTax;    // it
    std::int64_t residentTax;  // rt
    std::int64_t lost;         // what neither can take
};

struct DeductionYear {
    std::int64_t base;
    std::int64_t amount;        // D
    std::int64_t lessInterest;  // D less the year's interest
    std::optional<TaxSplit> tax;
};

// Year `year`'s deduction, from its year-end balance and its interest as the
// yearly table shows them; none outside the period.
std::optional<DeductionYear> DeductionFor(const DeductionPlan& plan, std::int64_t year, double yearEndBalance,
                                          double interest, const DeductionEvents& events);

// The balance of a year without a row: the loan between borrowing and the
// first row's year, 0 before or after.
double BalanceWithoutRow(const DeductionPlan& plan, std::int64_t year);

}  // namespace hensai
