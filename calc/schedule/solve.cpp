/*
 * Turns the texts of a budget into a monthly amount, then searches for the largest loan or the
 * shortest term whose level payment stays within it. Figures are read and checked first, so the
 * searches work on plain numbers. Both searches price each candidate through RegularPayment and
 * bisect, which holds only for the loans CheckSolvable lets through. The burden ratio is worked
 * out separately in whole yen, for a found principal or for a finished schedule's summary.
 */
#include "calc/schedule/solve.h"

#include <cmath>
#include <limits>

#include "calc/number/errors.h"
#include "calc/number/extended.h"
#include "calc/schedule/events.h"
#include "calc/schedule/steppers.h"
#include "calc/terms/parse.h"

namespace hensai {

namespace {

constexpr std::int64_t kMostPrincipal = std::numeric_limits<std::int32_t>::max();

// Digits alone, after leading blanks and a plus sign: an integer, if too large for a box.
bool IsWholeNumber(const std::string& text)
{
    std::size_t at = text.find_first_not_of(' ');
    if (at != std::string::npos && text[at] == '+')
        ++at;
    // For an empty or all-blank text `at` is npos, the largest size, so the first test fails and
    // the answer is false; a lone "+" fails it too, with `at` equal to the size.
    return at < text.size() && text.find_first_not_of("0123456789", at) == std::string::npos;
}

// A figure of the budget, read as a box is read.
std::int32_t ReadFigure(const std::string& text, const std::string& name)
{
    try {
        return ParseInteger(text);
    } catch (const EConvertError&) {
        // ParseInteger has already refused the text, so one of digits alone can only have been too
        // large.
        if (IsWholeNumber(text))
            throw EConvertError(name + " '" + text + "' は大きすぎます (2,147,483,647 まで)");
        throw EConvertError(name + " '" + text + "' は整数ではありません");
    }
}

std::optional<std::int64_t> Figure(const std::string& text, const char* name)
{
    if (text.empty())
        return std::nullopt;
    return ReadFigure(text, name);
}

}  // namespace

std::int32_t DefaultBurdenTenths(std::int64_t income) { return income < 4'000'000 ? 300 : 350; }

Budget ReadBudgetFigures(const BudgetInput& input)
{
    const auto monthly = Figure(input.budget, "毎月の返済額");
    const auto income = Figure(input.income, "年収");
    const auto other = Figure(input.otherRepayments, "他の借入の年間返済額");
    if (monthly && income)
        throw EEventError("毎月の返済額と年収は、どちらか一方だけを指定してください");
    if (!monthly && !income)
        throw EEventError("毎月の返済額か年収を指定してください");
    // The ratio is of the income: none to speak of without one.
    if (income && *income < 1)
        throw EEventError("年収 " + std::to_string(*income) + " は 1 円以上ではありません");
    if (other && *other < 0)
        throw EEventError("他の借入の年間返済額 " + std::to_string(*other) + " は 0 円以上ではありません");
    Budget budget{0, income, 0, other.value_or(0)};
    if (income) {
        budget.burdenTenths = DefaultBurdenTenths(*income);
        // Looked at only beside an income; with a monthly budget given, the burden text is not
        // parsed.
        if (!input.burden.empty()) {
            const auto tenths = ParseTenths(input.burden);
            if (!tenths)
                throw EConvertError("返済負担率 '" + input.burden + "' は小数第 1 位までの百分率ではありません");
            budget.burdenTenths = *tenths;
        }
        // Integers, the floor taken at each step.
        const std::int64_t yearly = *income * budget.burdenTenths / 1000 - budget.otherRepayments;
        // Division in C++ cuts toward zero, so a negative year is rounded away from it by hand:
        // −12 gives −1, −13 gives −2.
        budget.monthly = yearly >= 0 ? yearly / 12 : -((-yearly + 11) / 12);
    } else {
        budget.monthly = *monthly;
    }
    return budget;
}

Budget ReadBudget(const BudgetInput& input)
{
    const Budget budget = ReadBudgetFigures(input);
    if (budget.monthly <= 0)
        throw EEventError("毎月の返済に充てられる額 " + std::to_string(budget.monthly) + " 円は 0 円より多くありません");
    return budget;
}

std::int32_t ReadStep(const std::string& text)
{
    const std::int32_t step = ReadFigure(text, "借入額の刻み");
    if (step < 1)
        throw EEventError("借入額の刻み " + std::to_string(step) + " は 1 円以上ではありません");
    return step;
}

void CheckSolvable(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario)
{
    if (method != RepaymentMethod::LevelPayment)
        throw EEventError("借入可能額と返済回数は元利均等返済でのみ求められます");
    // SolvePrincipal counts 12 payments a year in its burden ratio, relying on this check.
    if (terms.KubunKaisuu != 12)
        throw EEventError("借入可能額と返済回数は毎月返済でのみ求められます");
    if (scenario.bonus)
        throw EEventError("借入可能額と返済回数はボーナス併用払いなしでのみ求められます");
    if (!scenario.events.empty() || scenario.fiveYearRule)
        throw EEventError("借入可能額と返済回数は繰上返済・金利変更などなしでのみ求められます");
}

double RegularPayment(const LoanTerms& terms, double principal, std::int32_t payments)
{
    // As the level schedule works out P before its first row.
    const double r = Store(Mul(terms.KubunTsuki, terms.RiritsuTsuki));
    return LevelPaymentAfterFirstPeriod(principal, payments, r, terms, 1).payment;
}

std::int64_t BurdenTenths(const Budget& budget, std::int32_t count, double payment, double bonusPayment)
{
    // Whole yen, within 64 bits.
    const auto yen = [](double amount) {
        // Written as a negated comparison so that NaN, which compares false with everything,
        // raises too.
        if (!(std::fabs(amount) < 0x1p63))
            throw EIntOverflow();
        return static_cast<Int128>(amount);
    };
    const Int128 tenths = (count * yen(payment) + 2 * yen(bonusPayment) + budget.otherRepayments) * 1000;
    // The caller must have an income here; ReadBudgetFigures keeps it at 1 or more, so the
    // divisions below never meet zero.
    const Int128 income = *budget.income;
    // The floor, below 0 too.
    const Int128 ratio = tenths / income - (tenths % income < 0 ? 1 : 0);
    if (ratio > std::numeric_limits<std::int64_t>::max() || ratio < std::numeric_limits<std::int64_t>::min())
        throw EIntOverflow();
    return static_cast<std::int64_t>(ratio);
}

std::optional<std::int64_t> PlanBurdenTenths(const ScheduleSummary& summary, std::int32_t paymentsAYear,
                                             const Budget& budget)
{
    if (!budget.income || !summary.firstPayment)
        return std::nullopt;
    if (summary.bonus && summary.bonus->monthlyPayment)
        return BurdenTenths(budget, 12, *summary.bonus->monthlyPayment, summary.bonus->payment);
    return BurdenTenths(budget, paymentsAYear, *summary.firstPayment);
}

PrincipalAnswer SolvePrincipal(const LoanTerms& terms, const Budget& budget, std::int64_t step)
{
    const auto payment = [&](std::int64_t multiple) {
        return RegularPayment(terms, static_cast<double>(multiple * step), terms.Kaisuu);
    };
    PrincipalAnswer answer;
    // One step is tried first: if it fits, the bisection may start with lo = 1 as a multiple known
    // to fit.
    answer.payment = payment(1);
    if (answer.payment > static_cast<double>(budget.monthly))
        return answer;
    // The largest multiple whose payment fits: lo fits, above hi does not.
    std::int64_t lo = 1;
    // Keeps every multiple tried times the step within the limit. A step from ReadStep is never
    // above it, so hi is at least 1.
    std::int64_t hi = kMostPrincipal / step;
    while (lo < hi) {
        // Rounded up, since lo = mid must move lo: with lo 4 and hi 5, rounding down would try 4
        // forever.
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (payment(mid) <= static_cast<double>(budget.monthly))
            lo = mid;
        else
            hi = mid - 1;
    }
    answer.principal = lo * step;
    // Worked out again, as the last multiple tried may have been one that did not fit.
    answer.payment = payment(lo);
    if (budget.income)
        answer.burdenTenths = BurdenTenths(budget, 12, answer.payment);
    return answer;
}

PaymentsAnswer SolvePayments(const LoanTerms& terms, const Budget& budget)
{
    const auto payment = [&](std::int32_t payments) { return RegularPayment(terms, terms.Gankin, payments); };
    PaymentsAnswer answer;
    answer.payment = payment(terms.Kaisuu);
    // The full term has the lowest payment, so if that is over the budget no shorter term can fit.
    if (answer.payment > static_cast<double>(budget.monthly))
        return answer;
    // The fewest payments that fit: hi fits, below lo does not.
    std::int32_t lo = 1;
    std::int32_t hi = terms.Kaisuu;
    while (lo < hi) {
        // Rounded down here, the mirror of SolvePrincipal: mid stays below hi, so hi = mid always
        // narrows the range.
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (payment(mid) <= static_cast<double>(budget.monthly))
            hi = mid;
        else
            lo = mid + 1;
    }
    answer.payments = lo;
    answer.payment = payment(lo);
    answer.last = DateOfRow(terms, lo);
    return answer;
}

}  // namespace hensai
