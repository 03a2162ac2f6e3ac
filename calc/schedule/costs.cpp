/*
 * Reads the costs of borrowing, splits them into those paid in cash and those added to the loan,
 * and solves for the yearly rate the borrower effectively pays. The rate is the one at which the
 * discounted payments equal the money received, found by bisection over a list of cash flows
 * collected from one run of the schedule. Costs have to be read from the terms before they are
 * added to them, and the stepper has to be made from the terms after that.
 */
#include "calc/schedule/costs.h"

#include <limits>
#include <vector>

#include "calc/number/errors.h"
#include "calc/number/extended.h"
#include "calc/terms/parse.h"

namespace hensai {

namespace {

// Beyond it `Ruijou` would overflow on its last square near 2 % a month.
constexpr std::int64_t kLongestMonths = 16'383;

// GCC's and Clang's 128-bit integer, on every processor they build for.
__extension__ typedef unsigned __int128 UInt128;

BorrowingCost ReadCost(const CostInput& input, const std::string& name, bool perCent, double principal)
{
    BorrowingCost cost;
    cost.added = input.added;
    // An empty box means no cost was given, which stays distinguishable from an entered 0.
    cost.given = !input.amount.empty();
    if (!cost.given)
        return cost;
    const std::string& text = input.amount;
    if (perCent && text.ends_with('%')) {
        const Thousandths read = ParsePerCentThousandths(text);
        // Each fault but None throws, so the value below is used only after a good reading.
        switch (read.fault) {
        case Thousandths::Fault::None:
            break;
        case Thousandths::Fault::TooManyDecimals:
            throw EConvertError(name + " '" + text + "' は小数第 3 位までの百分率ではありません");
        case Thousandths::Fault::AboveHundred:
            throw EEventError(name + " '" + text + "' は 100% を超えています");
        case Thousandths::Fault::NotPerCent:
            throw EConvertError(name + " '" + text + "' は円の整数でも百分率でもありません");
        }
        cost.perCentThousandths = read.value;
        const auto typed = static_cast<std::int64_t>(principal);
        // 100'000 thousandths of a per cent are the whole principal: 2.2% is 2200, and 30,000,000
        // × 2200 / 100,000 gives 660,000. The integer division drops any fraction of a yen.
        cost.amount = typed <= 0 ? 0 : typed * read.value / 100'000;
        return cost;
    }
    std::int32_t value = 0;
    try {
        value = ParseInteger(text);
    } catch (const EConvertError&) {
        throw EConvertError(name + " '" + text + (perCent ? "' は円の整数でも百分率でもありません" : "' は整数ではありません"));
    }
    if (value < 0)
        throw EEventError(name + " " + std::to_string(value) + " は 0 以上ではありません");
    cost.amount = value;
    return cost;
}

struct CashFlow {
    std::int32_t month;  // from the borrowing month
    double amount;
};

// Σ amount × Ruijou(Store(1 + i), −month), the sum and products in
// extended. The powers are Ruijou's own: its stored squares, the same for
// every exponent, multiplied in for the exponent's bits in the same order.
Extended PresentValue(const std::vector<CashFlow>& flows, Extended i)
{
    constexpr int kSquares = 15;  // 2^14 > kLongestMonths
    double squares[kSquares];
    squares[0] = Store(Add(1, i));
    for (int k = 1; k < kSquares; ++k)
        squares[k] = Store(Mul(squares[k - 1], squares[k - 1]));
    Extended sum = 0;
    // No flow has month -1, so the first one works out its factor. Neighbouring flows of the same
    // month, such as a payment and a prepayment after it, then share one power and one division.
    std::int32_t month = -1;
    double factor = 0;
    for (const CashFlow& flow : flows) {
        if (flow.month != month) {
            month = flow.month;
            // The bits of the month pick the squares: month 13 is 8 + 4 + 1, so squares 0, 2 and 3
            // are multiplied, lowest first. The order matters because each product is rounded to
            // double.
            double R = 1.0;
            for (std::int32_t b = month, k = 0; b > 0; b /= 2, ++k)
                if (b % 2 == 1)
                    R = Store(Mul(R, squares[k]));
            factor = Store(Div(1, R));
        }
        sum = Add(sum, Mul(flow.amount, factor));
    }
    return sum;
}

// x rounded to the nearest thousandth, a half away from zero, from its
// exact binary value.
std::int64_t RoundedThousandths(Extended x)
{
    const std::uint64_t significand = x.Significand();
    // Takes off the exponent's bias and the 63 fraction bits, so that x is the integer significand
    // times 2^exponent. For 1.5 the exponent is -63 and the scaled value shifts down to 1500.
    const int exponent = (x.SignExponent() & 0x7FFF) - 16383 - 63;
    const bool negative = (x.SignExponent() & 0x8000) != 0;
    // A 64-bit significand times 1000 stays below 2^74, which leaves room for the left shift of up
    // to 53 below.
    const UInt128 scaled = static_cast<UInt128>(significand) * 1000;
    UInt128 whole = 0;
    if (exponent >= 0) {
        // A rate never comes near; beyond 2^64 thousandths it would not fit anyway.
        whole = exponent < 54 ? scaled << exponent : ~UInt128(0) >> 65;
    } else if (exponent > -128) {
        // The shift is at most 127, as a 128-bit value allows. Anything smaller is far below half
        // a thousandth and stays 0.
        const int shift = -exponent;
        whole = scaled >> shift;
        // The bits shifted out decide the rounding. The sign is put back only at the end, so
        // 0.0625 gives 63 and -0.0625 gives -63.
        const UInt128 rest = scaled - (whole << shift);
        if (rest >= UInt128(1) << (shift - 1))
            ++whole;
    }
    const auto value = static_cast<std::int64_t>(whole);
    return negative ? -value : value;
}

// From 2024/11 to 2025/2 this is 12 - 9 = 3; the borrowing month itself is 0.
std::int64_t MonthsFrom(YearMonth borrowing, std::int64_t year, std::int64_t month)
{
    return (year - borrowing.year) * 12 + (month - borrowing.month);
}

}  // namespace

// Sums what the borrower pays out of pocket. Loan() takes the costs with `added` set, so each cost
// counts in exactly one of the two sums.
std::int64_t BorrowingCosts::Cash() const
{
    std::int64_t sum = 0;
    for (const BorrowingCost* cost : {&fee, &guarantee, &other})
        sum += cost->added ? 0 : cost->amount;
    return sum;
}

std::int64_t BorrowingCosts::Loan() const
{
    std::int64_t sum = 0;
    for (const BorrowingCost* cost : {&fee, &guarantee, &other})
        sum += cost->added ? cost->amount : 0;
    return sum;
}

BorrowingCosts ReadCosts(const CostsInput& input, const LoanTerms& terms)
{
    BorrowingCosts costs;
    // Keeps the principal before any cost is added; EffectiveRateOf measures the money received
    // from it. A fee in per cent is likewise taken from this principal, so calling this after
    // AddCostsToLoan would charge the fee on the costs too.
    costs.borrowed = static_cast<std::int64_t>(terms.Gankin);
    costs.fee = ReadCost(input.fee, "事務手数料", true, terms.Gankin);
    costs.guarantee = ReadCost(input.guarantee, "保証料", false, terms.Gankin);
    costs.other = ReadCost(input.other, "その他の諸費用", false, terms.Gankin);
    return costs;
}

void AddCostsToLoan(const BorrowingCosts& costs, LoanTerms& terms)
{
    // Added up in 64 bits so that the limit can be tested before anything is stored; on an error
    // the terms are unchanged. A second call would add the costs again.
    const std::int64_t principal = static_cast<std::int64_t>(terms.Gankin) + costs.Loan();
    if (principal > std::numeric_limits<std::int32_t>::max())
        RaiseNamed(EIntOverflow(), "諸費用を加算した借入金額");
    terms.Gankin = static_cast<double>(principal);
}

double WholeCost(const ScheduleSummary& summary, const BorrowingCosts& costs)
{
    // Costs added to the loan are left out here because the schedule's payments already repay
    // them.
    return Store(Add(Add(summary.totalPaid, static_cast<double>(costs.Cash())), summary.refinanceCostsCash));
}

CostsSummary SummarizeCosts(const ScheduleStepper& stepper, const ScheduleSummary& summary,
                            const BorrowingCosts& costs, YearMonth borrowing)
{
    return {costs, WholeCost(summary, costs), EffectiveRateOf(stepper, costs, borrowing)};
}

const char* ReasonWord(NoEffectiveRate reason)
{
    switch (reason) {
    case NoEffectiveRate::Costs:
        return "costs";
    case NoEffectiveRate::Tau:
        return "tau";
    case NoEffectiveRate::Long:
        return "long";
    case NoEffectiveRate::Below:
        return "below";
    case NoEffectiveRate::Above:
        break;
    }
    return "above";
}

EffectiveRate EffectiveRateOf(const ScheduleStepper& stepper, const BorrowingCosts& costs, YearMonth borrowing)
{
    // Only cash costs reduce what is received: 30,000,000 borrowed with 600,000 in cash leaves
    // 29,400,000. Added costs raise the rate through the larger payments instead.
    const std::int64_t received = costs.borrowed - costs.Cash();
    if (received <= 0)
        return {std::nullopt, NoEffectiveRate::Costs};
    // The payments in date order, the row before its events; the dates rise
    // row by row, so only the first can be too early, and the run stops at
    // the first too late.
    std::vector<CashFlow> flows;
    bool early = false;
    bool late = false;
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [&] { return !early && !late; },
        [&](const ListingRow& row) {
            // A payment has to fall at least one month after the borrowing month to be discounted.
            // Either flag ends the run, and the flows gathered so far are then discarded.
            const std::int64_t month = MonthsFrom(borrowing, row.year, row.month);
            if (month <= 0)
                early = true;
            else if (month > kLongestMonths)
                late = true;
            else
                flows.push_back({static_cast<std::int32_t>(month), row.payment});
        },
        [&](const EventOutcome& outcome) {
            const ScheduleEvent& event = *outcome.event;
            if (!outcome.applied || early || late)
                return;
            const auto month = static_cast<std::int32_t>(MonthsFrom(borrowing, event.date.year, event.date.month));
            // A prepayment counts with the amount actually repaid. Refinancing costs count only
            // when paid in cash, since added ones return in the later payments.
            if (event.kind == ScheduleEvent::Kind::Prepayment)
                flows.push_back({month, outcome.repaid});
            else if (event.kind == ScheduleEvent::Kind::Refinance && !event.costsAdded && event.costs != 0)
                flows.push_back({month, event.costs});
        });
    if (early)
        return {std::nullopt, NoEffectiveRate::Tau};
    if (late)
        return {std::nullopt, NoEffectiveRate::Long};
    const Extended target = static_cast<double>(received);
    // At rate 0 the present value is the plain sum of the flows. It only falls as the rate rises,
    // so a sum below the target leaves no rate of 0 or more to find.
    if (PresentValue(flows, 0) < target)
        return {std::nullopt, NoEffectiveRate::Below};
    Extended lo = 0;
    // The search ends at 2% a month, which is 24% a year.
    Extended hi = Div(1, 50);
    if (PresentValue(flows, hi) > target)
        return {std::nullopt, NoEffectiveRate::Above};
    // The value at `lo` is never below the target and the value at `hi` never above it. 64
    // halvings shrink the 0.02 between them to about 1e-21, far finer than the three decimals
    // kept.
    for (int pass = 0; pass < 64; ++pass) {
        const Extended mid = Div(Add(lo, hi), 2);
        (PresentValue(flows, mid) > target ? lo : hi) = mid;
    }
    // Twelve months times 100 turns the monthly rate into per cent a year: 0.00125 becomes 1.5,
    // returned as 1500.
    return {RoundedThousandths(Mul(hi, 1200)), {}};
}

// Expects 0 or more, since the padding counts on a remainder of one to three digits: 5 gives
// "0.005" and 1234 gives "1.234".
std::string ThousandthsText(std::int64_t thousandths)
{
    std::string text = std::to_string(thousandths / 1000);
    std::string fraction = std::to_string(thousandths % 1000);
    text += '.';
    text.append(3 - fraction.size(), '0');
    return text + fraction;
}

std::string PerCentText(std::int32_t thousandths)
{
    std::string text = ThousandthsText(thousandths);
    // The decimal point stops the trimming, so 10000 goes from "10.000" to "10." and ends as
    // "10%", while 2200 gives "2.2%".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text + "%";
}

BorrowerFigures ReadBorrower(const CostsInput& costs, const std::optional<BirthInput>& birth, const LoanInputs& inputs,
                             LoanTerms& terms)
{
    // The borrowing month is read first because the birth is checked against it.
    BorrowerFigures borrower{BorrowingMonth(inputs), std::nullopt, std::nullopt};
    if (costs.Shown()) {
        borrower.costs = ReadCosts(costs, terms);
        // Changes the caller's terms, so a schedule that is to carry the costs must be made
        // afterwards. A birth refused below leaves them already enlarged.
        AddCostsToLoan(*borrower.costs, terms);
    }
    if (birth)
        borrower.birth = ReadBirth(*birth, borrower.borrowing);
    return borrower;
}

YearMonth BorrowingMonth(const LoanInputs& inputs)
{
    // Braces evaluate left to right, so a bad year is reported before a bad month.
    return {ParseInteger(inputs.KariireNen), ParseInteger(inputs.KariireTsuki)};
}

}  // namespace hensai
