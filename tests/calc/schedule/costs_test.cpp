// 諸費用, 総支払額, 実質金利 and the borrower's ages: the worked checks, a
// refinance's cash costs, each reason for no effective rate and their
// order, the balances on turning 60 and 65 at their edges, and the refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using Kind = ScheduleEvent::Kind;
// The month that rates and ages are counted from. PlainEffectiveRate repeats it as the literals
// 2026 and 3, so the two must change together.
constexpr YearMonth kBorrowed{2026, 3};

// Level, 30,000,000 yen at 0.8 % over 420 payments, borrowed 2026/3/27, first paid 2026/4/27.
LoanInputs Loan(const char* payments = "420", const char* rate = "0.8")
{
    // The principal stays at 30,000,000 yen, so a fee of 1 % is 300,000 yen in each test that uses
    // this loan. Tests that need another first month or interval change the returned inputs.
    return testing::LoanOf2026("30000000", rate, payments);
}

struct Costed {
    LoanTerms terms;
    BorrowingCosts costs;
    std::optional<ScheduleStepper> stepper;
    ScheduleSummary summary;
    EffectiveRate rate;
};

// The order matters. ReadCosts needs the typed principal, because a percentage fee is a share of
// it; AddCostsToLoan then raises the principal in run.terms, and the scenario is built from the
// raised terms. Building the stepper earlier would leave the financed costs out of the payments.
Costed RunOf(const LoanInputs& loan, const CostsInput& input, const ScenarioInput& scenario = {},
             RepaymentMethod method = RepaymentMethod::LevelPayment)
{
    Costed run;
    run.terms = testing::TermsOf(loan);
    run.costs = ReadCosts(input, run.terms);
    AddCostsToLoan(run.costs, run.terms);
    const ScheduleStepper& stepper = run.stepper.emplace(MakeScenario(method, run.terms, scenario));
    run.summary = Summarize(stepper);
    run.rate = EffectiveRateOf(stepper, run.costs, kBorrowed);
    return run;
}

// The amount is passed on as typed, so a test can give yen ("30000000"), a percentage ("2.2%") or
// a malformed text. With `added` true the fee joins the principal instead of being paid in cash.
CostsInput Fee(std::string amount, bool added = false)
{
    CostsInput input;
    input.fee = {std::move(amount), added};
    return input;
}

TEST(Costs, TheWorkedCheck)
{
    CostsInput guarantee;
    guarantee.guarantee = {"618420"};
    struct Case {
        const char* name;
        CostsInput costs;
        double principal;
        double payment;
        double totalPaid;
        double wholeCost;
        std::int64_t rate;
    };
    // 2.2 % of 30,000,000 is 660,000. In cash it lifts the whole cost from 34,406,488 to
    // 35,066,488 and leaves the payment alone; financed, it raises the principal and payment, and
    // the whole cost equals the total paid. Rates are in thousandths of a per cent, so 934 is
    // 0.934 %. The financed fee costs more yen, yet has the lower rate.
    const Case cases[] = {
        {"no costs", {}, 30'000'000, 81'918, 34'406'488, 34'406'488, 800},
        {"a 2.2 % fee in cash", Fee("2.2%"), 30'000'000, 81'918, 34'406'488, 35'066'488, 934},
        {"the fee added to the loan", Fee("2.2%", true), 30'660'000, 83'720, 35'163'454, 35'163'454, 931},
        {"a guarantee in cash", guarantee, 30'000'000, 81'918, 34'406'488, 35'024'908, 925},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Costed run = RunOf(Loan(), c.costs);
        EXPECT_EQ(run.terms.Gankin, c.principal);
        EXPECT_EQ(run.costs.borrowed, 30'000'000);
        EXPECT_EQ(run.summary.firstPayment, c.payment);
        EXPECT_EQ(run.summary.totalPaid, c.totalPaid);
        EXPECT_EQ(WholeCost(run.summary, run.costs), c.wholeCost);
        EXPECT_EQ(run.rate.thousandths, c.rate);
        // Putting "0." before the number works because each expected rate here has three digits; a
        // rate of 1 % or more, or below 0.1 %, would need another expected text.
        EXPECT_EQ(ThousandthsText(*run.rate.thousandths), "0." + std::to_string(c.rate));
    }
    // The financed fee costs its own interest.
    EXPECT_EQ(RunOf(Loan(), Fee("2.2%", true)).summary.interestPaid, 4'406'488 + 96'966);
}

TEST(Costs, AFeeInPerCentIsFlooredToTheYenOfTheTypedPrincipal)
{
    struct Case {
        const char* principal;
        const char* fee;
        std::int64_t amount;
    };
    // 2.2 % of 12,345,678 is 271,604.916, which gives 271,604, and 1 % of 99 is 0.99, which gives
    // 0. A negative principal gives a fee of 0, not a negative one: 50 % of -1000 would otherwise
    // be -500. Zeros around the digits, as in "002.20%", change nothing.
    const Case cases[] = {
        {"30000000", "2.2%", 660'000},  {"12345678", "2.2%", 271'604}, {"12345678", "0.001%", 123},
        {"99", "1%", 0},                {"30000000", "100%", 30'000'000}, {"30000000", "100.000%", 30'000'000},
        {"30000000", "002.20%", 660'000}, {"0", "2.2%", 0},            {"-1000", "50%", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.principal) + " " + c.fee);
        const BorrowingCosts costs = ReadCosts(Fee(c.fee), testing::TermsOf(testing::LoanOf2026(c.principal, "1", "12")));
        EXPECT_EQ(costs.fee.amount, c.amount);
    }
    // The locale's decimal separator, as the rate reads it, or ".".
    const Separators before = CurrentSeparators();
    // Here "." groups digits and "," is the decimal separator, yet "2.2%" must still read as 2,200
    // thousandths. The separators are shared by the whole program, so the saved pair is put back
    // below; otherwise later tests would read and format with these.
    SetSeparators('.', ',');
    EXPECT_EQ(ParsePerCentThousandths("2,2%").value, 2'200);
    EXPECT_EQ(ParsePerCentThousandths("2.2%").value, 2'200);
    SetSeparators(before.group, before.decimal);
}

TEST(Costs, CostsAddedToTheLoanSumIntoThePrincipalAndCashCostsIntoTheWholeCost)
{
    CostsInput input;
    input.fee = {"330000", true};
    input.guarantee = {"618420"};
    input.other = {"400000", true};
    const Costed run = RunOf(Loan(), input);
    // The two financed costs, 330,000 and 400,000, make 730,000 and lift the principal to
    // 30,730,000. The guarantee stays in cash and is added to the total paid just once.
    EXPECT_EQ(run.costs.Loan(), 730'000);
    EXPECT_EQ(run.costs.Cash(), 618'420);
    EXPECT_EQ(run.terms.Gankin, 30'730'000);
    EXPECT_EQ(WholeCost(run.summary, run.costs), run.summary.totalPaid + 618'420);
}

// The effective rate worked out the plain way, `Ruijou` called for every
// payment, from the listing's rows and events.
std::int64_t PlainEffectiveRate(const ScheduleStepper& stepper, double received)
{
    // Each flow pairs the months since borrowing with the yen paid then: a row in 2026/4 is at
    // month 1, one in 2027/3 at month 12.
    std::vector<std::pair<std::int32_t, double>> flows;
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; },
        [&](const ListingRow& row) { flows.emplace_back((row.year - 2026) * 12 + row.month - 3, row.payment); },
        [&](const EventOutcome& outcome) {
            const ScheduleEvent& event = *outcome.event;
            const std::int32_t month = (event.date.year - 2026) * 12 + event.date.month - 3;
            // The flow takes outcome.repaid, what the event really paid, rather than the amount
            // asked for; an event that was not applied adds nothing.
            if (outcome.applied && event.kind == Kind::Prepayment)
                flows.emplace_back(month, outcome.repaid);
            // Only cash costs are a payment in the refinance's own month. Costs added to the loan
            // are left out here, as counting them at this month too would charge them twice.
            if (outcome.applied && event.kind == Kind::Refinance && !event.costsAdded)
                flows.emplace_back(month, event.costs);
        });
    // Present value of the flows at a monthly rate i: each amount times (1 + i) to the power of
    // minus its month. With payments after month 0, it falls as i rises, which the halving below
    // relies on.
    const auto pv = [&](Extended i) {
        Extended sum = 0;
        for (const auto& [month, amount] : flows)
            sum = Add(sum, Mul(amount, Ruijou(Store(Add(1, i)), -month)));
        return sum;
    };
    Extended lo = 0;
    // The search runs from 0 to 1/50 a month, which is 2 % a month or 24 % a year. A rate outside
    // that span would end at one of the bounds, so callers first assert that a rate exists.
    Extended hi = Div(1, 50);
    // A present value above the sum received means the rate is too low, so the lower bound moves
    // up. After 64 halvings the span of 0.02 is about 1e-21 wide. The monthly rate times 1200 is
    // the yearly per cent, and times 1000 its thousandths, rounded by adding 0.5 and cutting.
    for (int pass = 0; pass < 64; ++pass) {
        const Extended mid = Div(Add(lo, hi), 2);
        (pv(mid) > Extended(received) ? lo : hi) = mid;
    }
    // Three decimals through a wider product: fine away from a half.
    return static_cast<std::int64_t>(Store(Int(Add(Mul(Mul(hi, 1200), 1000), 0.5))));
}

TEST(Costs, ARefinancesCashCostsArePaidAtItsMonth)
{
    // The refinance falls at month 84 and the prepayment of 2030/4 at month 49, so both flows are
    // discounted from the middle of the loan rather than taken off at the start.
    EventInput refinance{Kind::Refinance, 2033, 3, "0.5"};
    refinance.costs = "720000";
    EventInput prepayment{Kind::Prepayment, 2030, 4, "1000000"};
    const ScenarioInput scenario{{prepayment, refinance}};
    const Costed run = RunOf(Loan("420", "3"), Fee("2.2%"), scenario);
    EXPECT_EQ(run.summary.refinanceCostsCash, 720'000);
    EXPECT_EQ(WholeCost(run.summary, run.costs), run.summary.totalPaid + 660'000 + 720'000);
    ASSERT_TRUE(run.rate.thousandths);
    // Only the fee lowers what the borrower receives, to 29,340,000 yen. The 720,000 of the
    // refinance is a later flow, so subtracting it here as well would count it twice.
    EXPECT_EQ(*run.rate.thousandths, PlainEffectiveRate(*run.stepper, 30'000'000 - 660'000));

    // The same refinance without its costs costs the borrower less.
    refinance.costs = "";
    const Costed free = RunOf(Loan("420", "3"), Fee("2.2%"), {{prepayment, refinance}});
    EXPECT_LT(*free.rate.thousandths, *run.rate.thousandths);
    EXPECT_EQ(WholeCost(free.summary, free.costs), free.summary.totalPaid + 660'000);
}

TEST(Costs, TheEffectiveRateMatchesRuijouCalledForEveryPayment)
{
    // Twice-yearly rows, equal principal, the 5-year rules' unpaid interest
    // in a prepayment, a bonus part: each payment at its month.
    LoanInputs twiceYearly = Loan("70", "1.5");
    // Seventy half-yearly payments cover 35 years. The first is moved to September, six months
    // after borrowing, so the flows stand at months 6, 12 and on to 420.
    twiceYearly.Kubun = RepaymentInterval::TwiceYearly;
    twiceYearly.SyokaiTsuki = "9";
    EventInput rise{Kind::RateChange, 2027, 3, "6"};
    EventInput prepayment{Kind::Prepayment, 2028, 3, "2000000", PrepaymentMode::Keep};
    struct Case {
        const char* name;
        LoanInputs loan;
        ScenarioInput scenario;
        RepaymentMethod method;
    };
    // The `true` in the third scenario turns the 5-year rules on: the rate rises from 1 % to 6 %
    // in 2027/3, a year before the prepayment. The fee of 1.1 % is 330,000 yen in each case, so
    // 29,670,000 yen is received.
    const Case cases[] = {
        {"twice a year", twiceYearly, {}, RepaymentMethod::LevelPayment},
        {"equal principal", Loan("240", "2"), {{prepayment}}, RepaymentMethod::EqualPrincipal},
        {"the 5-year rules", Loan("420", "1"), {{rise, prepayment}, std::nullopt, true}, RepaymentMethod::LevelPayment},
        {"a bonus part", Loan("420", "1.2"), {{}, BonusInput{"6000000", 7}}, RepaymentMethod::LevelPayment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Costed run = RunOf(c.loan, Fee("1.1%"), c.scenario, c.method);
        ASSERT_TRUE(run.rate.thousandths);
        EXPECT_EQ(*run.rate.thousandths, PlainEffectiveRate(*run.stepper, 30'000'000 - 330'000));
    }
}

TEST(Costs, EachReasonForNoEffectiveRateInItsOrder)
{
    // The first payment is on 2026/3/30, three days after borrowing but in the same month, so it
    // stands at month 0, where no discounting applies.
    LoanInputs inBorrowingMonth = Loan();
    inBorrowingMonth.SyokaiTsuki = "3";
    inBorrowingMonth.SyokaiHi = "30";
    CostsInput everything = Fee("30000000");
    struct Case {
        const char* name;
        LoanInputs loan;
        CostsInput costs;
        RepaymentMethod method;
        std::optional<std::int64_t> rate;
        NoEffectiveRate reason;
    };
    // Where several reasons hold, the earlier check must win: Costs before Tau, and Tau before
    // Long. Rows begin at month 1, so 16,383 payments end at month 16,383 and still give a rate,
    // while one more gives Long. At the ends of the range, payments equal to the sum received give
    // 0, not Below, and 23,924 is still under the limit of 24,000.
    const Case cases[] = {
        {"cash costs of the whole loan", Loan(), everything, RepaymentMethod::LevelPayment, {}, NoEffectiveRate::Costs},
        {"... before a first row in the borrowing month", inBorrowingMonth, everything, RepaymentMethod::LevelPayment,
         {}, NoEffectiveRate::Costs},
        {"a first row in the borrowing month", inBorrowingMonth, {}, RepaymentMethod::LevelPayment, {},
         NoEffectiveRate::Tau},
        {"... though its last row is past 16,383 months", [&] {
             LoanInputs loan = inBorrowingMonth;
             loan.Kaisuu = "20000";
             return loan;
         }(), {}, RepaymentMethod::LevelPayment, {}, NoEffectiveRate::Tau},
        {"the last row at 16,384 months", Loan("16384"), {}, RepaymentMethod::LevelPayment, {}, NoEffectiveRate::Long},
        {"2,147,483,647 rows, never all worked out", Loan("2147483647", "0.0001"), {}, RepaymentMethod::LevelPayment,
         {}, NoEffectiveRate::Long},
        {"the last row at 16,383 months", Loan("16383"), {}, RepaymentMethod::LevelPayment, 800, {}},
        {"payments below what was received", Loan("420", "-0.5"), {}, RepaymentMethod::EqualPrincipal, {},
         NoEffectiveRate::Below},
        {"payments equal to it", Loan("420", "0"), {}, RepaymentMethod::EqualPrincipal, 0, {}},
        {"above 24 % a year", Loan("420", "24.5"), {}, RepaymentMethod::LevelPayment, {}, NoEffectiveRate::Above},
        {"just below it", Loan("420", "23.9"), {}, RepaymentMethod::LevelPayment, 23'924, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the summary, which would work out every row.
        LoanTerms terms = testing::TermsOf(c.loan);
        const BorrowingCosts costs = ReadCosts(c.costs, terms);
        AddCostsToLoan(costs, terms);
        const EffectiveRate rate = EffectiveRateOf(MakeScenario(c.method, terms, {}), costs, kBorrowed);
        EXPECT_EQ(rate.thousandths, c.rate);
        // The reason is compared only where no rate is expected; in the other cases the {} in the
        // table is just a filler.
        if (!c.rate) {
            EXPECT_EQ(rate.reason, c.reason);
        }
    }
    EXPECT_STREQ(ReasonWord(NoEffectiveRate::Costs), "costs");
    EXPECT_STREQ(ReasonWord(NoEffectiveRate::Tau), "tau");
    EXPECT_STREQ(ReasonWord(NoEffectiveRate::Long), "long");
    EXPECT_STREQ(ReasonWord(NoEffectiveRate::Below), "below");
    EXPECT_STREQ(ReasonWord(NoEffectiveRate::Above), "above");
}

TEST(Costs, ARefusedCostSaysWhichAndWhy)
{
    struct Case {
        const char* name;
        CostsInput costs;
        const char* message;
    };
    CostsInput negative;
    negative.guarantee = {"-1"};
    CostsInput other;
    other.other = {"1.5"};
    // Each message opens with the name of the cost at fault. "2.2" without a per cent sign is not
    // a whole number of yen, so its message names both accepted forms. The twenty nines exceed a
    // 64-bit integer and must still be reported as above 100 %, not as an overflow or a malformed
    // text.
    const Case cases[] = {
        {"a negative cost", negative, "保証料 -1 は 0 以上ではありません"},
        {"no integer", other, "その他の諸費用 '1.5' は整数ではありません"},
        {"a fee neither yen nor per cent", Fee("2.2"), "事務手数料 '2.2' は円の整数でも百分率でもありません"},
        {"a signed per cent", Fee("-2%"), "事務手数料 '-2%' は円の整数でも百分率でもありません"},
        {"a blank in it", Fee("2.2 %"), "事務手数料 '2.2 %' は円の整数でも百分率でもありません"},
        {"an exponent", Fee("1e1%"), "事務手数料 '1e1%' は円の整数でも百分率でもありません"},
        {"no digit after the separator", Fee("2.%"), "事務手数料 '2.%' は円の整数でも百分率でもありません"},
        {"four decimals", Fee("2.2345%"), "事務手数料 '2.2345%' は小数第 3 位までの百分率ではありません"},
        {"above 100 %", Fee("100.001%"), "事務手数料 '100.001%' は 100% を超えています"},
        {"far above", Fee("99999999999999999999%"), "事務手数料 '99999999999999999999%' は 100% を超えています"},
    };
    const LoanTerms terms = testing::TermsOf(Loan());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Catching the base class lets one loop check the text of both kinds of error. The kinds
        // are told apart after the loop: a well-formed but negative cost is an EEventError, a
        // malformed one an EConvertError.
        try {
            ReadCosts(c.costs, terms);
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    EXPECT_THROW(ReadCosts(negative, terms), EEventError);
    EXPECT_THROW(ReadCosts(Fee("2.2345%"), terms), EConvertError);

    // The principal with the costs added must stay a box's integer.
    LoanTerms large = testing::TermsOf(testing::LoanOf2026("2147000000", "1", "12"));
    // 2,147,000,000 + 483,647 is 2,147,483,647, the largest signed 32-bit integer, and must be
    // accepted.
    CostsInput added = Fee("483647", true);
    AddCostsToLoan(ReadCosts(added, large), large);
    EXPECT_EQ(large.Gankin, 2'147'483'647);
    // The terms are read afresh because AddCostsToLoan has already raised the principal in place.
    // One more yen of guarantee then takes the sum just past the limit.
    large = testing::TermsOf(testing::LoanOf2026("2147000000", "1", "12"));
    added.guarantee = {"1", true};
    try {
        AddCostsToLoan(ReadCosts(added, large), large);
        ADD_FAILURE() << "accepted";
    } catch (const EIntOverflow& error) {
        EXPECT_STREQ(error.what(), "諸費用を加算した借入金額: 整数のオーバーフロー");
    }
}

TEST(Age, TheWorkedCheck)
{
    const Costed run = RunOf(Loan(), {});
    // Born in 1991/7, the borrower is still 34 in 2026/3 and turns 60 in 2051/7, which is month
    // 304. Rows start at month 1, so row 303, in 2051/6, is the last before the birthday month,
    // and its balance is the one reported. Turning 65 is 60 rows later, after row 363.
    const AgeSummary ages = SummarizeAge(*run.stepper, run.summary, {1991, 7}, kBorrowed);
    EXPECT_EQ(ages.atBorrowing, 34);
    EXPECT_EQ(ages.atFirst, 34);
    EXPECT_EQ(ages.atLast, 69);
    EXPECT_FALSE(ages.over80);
    EXPECT_EQ(ages.at60.year, 2051);
    EXPECT_EQ(ages.at60.month, 7);
    EXPECT_EQ(ages.at60.afterRow, 303);
    EXPECT_EQ(ages.at60.balance, 9'217'144);
    EXPECT_EQ(ages.at65.afterRow, 363);
    EXPECT_EQ(ages.at65.balance, 4'580'143);
}

TEST(Age, TheBalancesOnTurning60And65AtTheirEdges)
{
    struct Case {
        const char* name;
        const char* payments;
        YearMonth birth;
        CostsInput costs;
        ScenarioInput scenario;
        std::optional<double> at60;
        std::int64_t at60Row;
        std::optional<double> at65;
        std::int64_t at65Row;
    };
    EventInput prepayment{Kind::Prepayment, 2051, 6, "1000000"};
    // No value and 0 mean different things: no value when the birthday is not after the borrowing
    // month, 0 when the loan is already paid off. A birthday in the first row's month gives row 0
    // and the full principal with its costs. The prepayment of 2051/6 comes after row 303 and
    // before the birthday, so 9,217,144 becomes 8,217,144 while the row number stays.
    const Case cases[] = {
        {"turning 60 in the borrowing month", "420", {1966, 3}, {}, {}, std::nullopt, 0, 26'275'272, 59},
        {"turning 65 before borrowing", "420", {1960, 1}, {}, {}, std::nullopt, 0, std::nullopt, 0},
        {"turning 60 in the first row's month: the principal, costs added", "420", {1966, 4}, Fee("2.2%", true),
         {}, 30'660'000, 0, 26'787'526, 60},
        {"a prepayment after the last row before the birthday", "420", {1991, 7}, {}, {{prepayment}}, 8'217'144, 303,
         3'546'077, 363},
        {"a loan ended before", "120", {1991, 7}, {}, {}, 0, 120, 0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Costed run = RunOf(Loan(c.payments), c.costs, c.scenario);
        const AgeSummary ages = SummarizeAge(*run.stepper, run.summary, c.birth, kBorrowed);
        EXPECT_EQ(ages.at60.balance, c.at60);
        EXPECT_EQ(ages.at60.afterRow, c.at60Row);
        EXPECT_EQ(ages.at65.balance, c.at65);
        EXPECT_EQ(ages.at65.afterRow, c.at65Row);
    }
}

TEST(Age, AgesAndTheWarningFrom80)
{
    struct Case {
        YearMonth birth;
        std::int64_t atBorrowing;
        std::int64_t atLast;
        bool over80;
    };
    // The last row is 2061/3; the age turns in the birth month.
    const Case cases[] = {
        {{1981, 3}, 45, 80, true}, {{1981, 4}, 44, 79, false}, {{1926, 3}, 100, 135, true}, {{2026, 3}, 0, 35, false}};
    // One run serves each birth below, since the borrower's age has no part in the schedule. The
    // warning starts at exactly 80 at the last row: a birth in 1981/3 gives 80 in 2061/3, one a
    // month later 79.
    const Costed run = RunOf(Loan(), {});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.birth.year) + "/" + std::to_string(c.birth.month));
        const AgeSummary ages = SummarizeAge(*run.stepper, run.summary, c.birth, kBorrowed);
        EXPECT_EQ(ages.atBorrowing, c.atBorrowing);
        EXPECT_EQ(ages.atLast, c.atLast);
        EXPECT_EQ(ages.over80, c.over80);
    }
    // Before the birth the floor still counts whole years.
    EXPECT_EQ(AgeAt({2000, 7}, 2000, 6), -1);
    EXPECT_EQ(AgeAt({2000, 7}, 1988, 7), -12);
    EXPECT_EQ(AgeAt({2000, 7}, 1988, 6), -13);
}

TEST(Age, ARefusedBirthSaysWhy)
{
    struct Case {
        BirthInput birth;
        const char* message;
    };
    // An empty month is refused as no integer rather than read as 0, so its message differs from
    // that of month 0. The last case has a valid month and fails only against the borrowing month.
    const Case cases[] = {
        {{"1991", "0"}, "生月 0 は 1 から 12 の月ではありません"},
        {{"1991", "13"}, "生月 13 は 1 から 12 の月ではありません"},
        {{"1991x", "7"}, "生年 '1991x' は整数ではありません"},
        {{"1991", ""}, "生月 '' は整数ではありません"},
        {{"2026", "4"}, "生年月 2026/4 は借入日の 2026/3 より後です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ReadBirth(c.birth, kBorrowed);
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // A birth in the borrowing month itself is the latest one accepted.
    EXPECT_EQ(ReadBirth({"2026", "3"}, kBorrowed), (YearMonth{2026, 3}));
}

}  // namespace
}  // namespace hensai
