// 借り換え: the worked check, costs in cash and added to the new loan, the
// break-even row, the 5-year rules' unpaid interest taken over, a refinance
// among other events, the last row earlier events see, and the refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::TermsOf;
using Kind = ScheduleEvent::Kind;

// Level, 30,000,000 yen at 3 % over 420 payments, borrowed 2026/3/27, first paid 2026/4/27.
LoanInputs Loan(const char* principal = "30000000", const char* rate = "3.00", const char* payments = "420")
{
    return testing::LoanOf2026(principal, rate, payments);
}

// Everything stays text because MakeScenario does the parsing and refusing, so a test can pass
// malformed values. Empty rows means the rows still to come: after row 84 of 420 the new loan gets
// 336. The costs count as cash unless added is true, which puts them on the new principal.
EventInput Refinance(std::int32_t year, std::int32_t month, std::string rate, std::string rows = "",
                     std::string costs = "", bool added = false)
{
    EventInput event{Kind::Refinance, year, month, std::move(rate)};
    event.rows = std::move(rows);
    event.costs = std::move(costs);
    event.costsAdded = added;
    return event;
}

struct Refinanced {
    std::optional<ScheduleStepper> stepper;  // the outcomes point into its events
    std::vector<ListingRow> rows;
    std::vector<EventOutcome> events;
    ScheduleSummary summary;
    RefinanceComparison comparison;
};

// Runs the scenario row by row, collecting the rows and event outcomes, then summarizes it and
// compares it with the same loan and method without its refinances. Tests can therefore check
// single rows, events and totals from one run.
Refinanced RunOf(const LoanInputs& loan, const ScenarioInput& scenario, RepaymentMethod method = RepaymentMethod::LevelPayment)
{
    const LoanTerms terms = TermsOf(loan);
    Refinanced run;
    // The stepper is built inside run, not as a local, because it must outlive this function: the
    // outcomes collected below keep pointers to its events, and a local would leave them dangling
    // on return.
    const ScheduleStepper& stepper = run.stepper.emplace(MakeScenario(method, terms, scenario));
    ScheduleState state = Start(stepper);
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; },
        [&](const ListingRow& row) { run.rows.push_back(row); },
        [&](const EventOutcome& outcome) { run.events.push_back(outcome); });
    run.summary = Summarize(stepper);
    // Only the refinances are dropped. Prepayments and rate changes stay in the baseline, so the
    // comparison measures the refinance alone.
    const ScheduleStepper without = MakeScenario(method, terms, WithoutRefinances(scenario));
    run.comparison = CompareRefinance(stepper, run.summary, without, Summarize(without));
    return run;
}

// Row 1 is 2026/4, so 2033/3 is row 84 and 336 further rows end at 420, the old last row. Costs
// added to the loan raise the principal, 26,223,807 + 720,000 = 26,943,807, and with it the
// payment; costs in cash leave both as they are without costs.
TEST(Refinance, TheWorkedCheck)
{
    struct Case {
        const char* name;
        EventInput event;
        double principal;
        double payment;
    };
    const Case cases[] = {
        {"no costs", Refinance(2033, 3, "1.50", "336"), 26223807, 95628},
        {"720,000 added to the loan", Refinance(2033, 3, "1.50", "336", "720000", true), 26943807, 98254},
        {"720,000 in cash", Refinance(2033, 3, "1.50", "336", "720000"), 26223807, 95628},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Refinanced run = RunOf(Loan(), {{c.event}});
        // The vector counts from 0 and rows from 1, so index 83 is row 84, the last of the old
        // loan, and index 84 below is the first row paid at the new rate.
        EXPECT_EQ(run.rows[83].balance, 26223807);  // row 84, 2033/3
        ASSERT_EQ(run.events.size(), 1u);
        EXPECT_TRUE(run.events[0].applied);
        EXPECT_EQ(run.events[0].balance, c.principal);
        EXPECT_EQ(run.events[0].payment, c.payment);
        EXPECT_EQ(run.events[0].last, 420);
        EXPECT_EQ(run.rows[84].payment, c.payment);
        EXPECT_EQ(run.rows.back().number, 420);
        EXPECT_EQ(run.rows.back().balance, 0);
    }
}

TEST(Refinance, TheBreakEvenRow)
{
    struct Case {
        const char* name;
        EventInput event;
        std::optional<std::int64_t> row;
    };
    // 720,000 / 19,827 is about 36.3, so the 37th new row recovers the costs: 84 + 37 = 121. Costs
    // of 99,999,999 exceed the roughly 6.66 million that 336 rows save, so no row is found. With
    // no cash to recover, the first cheaper row, 85, already breaks even.
    const Case cases[] = {
        // 19,827 a month saved: 37 months cover 720,000.
        {"costs in cash", Refinance(2033, 3, "1.50", "336", "720000"), 121},
        {"costs never recovered", Refinance(2033, 3, "1.50", "336", "99999999"), std::nullopt},
        {"costs added to the loan", Refinance(2033, 3, "1.50", "336", "720000", true), 85},
        {"no costs", Refinance(2033, 3, "1.50"), 85},
        // A higher rate: the first payment rises, nothing is ever saved.
        {"a dearer loan", Refinance(2033, 3, "4.00"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Refinanced run = RunOf(Loan(), {{c.event}});
        // Presence is asserted before the value is read, since dereferencing an empty optional is
        // undefined; the ASSERT leaves the test when the two disagree.
        ASSERT_EQ(run.comparison.breakEven.has_value(), c.row.has_value());
        if (c.row) {
            EXPECT_EQ(run.comparison.breakEven->row, *c.row);
            EXPECT_EQ(run.comparison.breakEven->date, DateOfRow(TermsOf(Loan()), *c.row));
        }
        EXPECT_EQ(run.comparison.without.rows, 420);
        // Only cash costs are added to what the refinanced loan pays. Costs put on the loan are
        // repaid through its rows and are already in totalPaid, so adding them again would count
        // them twice.
        EXPECT_EQ(run.comparison.saving,
                  Store(Sub(run.comparison.without.totalPaid, Add(run.summary.totalPaid, run.comparison.costsCash))));
    }
    // The worked case in cash: its costs and its saving.
    const Refinanced cash = RunOf(Loan(), {{Refinance(2033, 3, "1.50", "336", "720000")}});
    // The two savings differ by exactly the cash costs: 6,661,377 - 720,000 = 5,941,377.
    EXPECT_EQ(cash.comparison.costsCash, 720000);
    EXPECT_EQ(cash.comparison.costsLoan, 0);
    EXPECT_EQ(cash.comparison.saving, 5941377);
    EXPECT_EQ(cash.comparison.interestSaved, 6661377);
}

TEST(Refinance, UnderTheRulesTheNewLoanTakesOverTheUnpaidInterest)
{
    LoanInputs loan = Loan("30000000", "0.5", "420");
    // The rise to 5 % comes after row 5, while the payment stays at the level set for 0.5 %. A
    // month's interest, about 125,000 on 30,000,000, outgrows it, so unpaid interest builds up
    // until the refinance after row 53.
    const ScenarioInput scenario{{{Kind::RateChange, 2026, 8, "5"}, Refinance(2030, 8, "1.0")}, std::nullopt, true};
    const Refinanced run = RunOf(loan, scenario);
    // The outcome is sought at the end of the list and otherwise taken as the second; the ASSERT
    // that follows confirms its kind before any figure is read from it.
    const EventOutcome& refinance = run.events.back().event->kind == Kind::Refinance ? run.events.back() : run.events[1];
    ASSERT_EQ(refinance.event->kind, Kind::Refinance);
    EXPECT_GT(refinance.settledUnpaid, 0);
    const double before = run.rows[static_cast<std::size_t>(refinance.event->afterRow - 1)].balance;
    EXPECT_EQ(refinance.refinancedFrom, before);
    EXPECT_EQ(refinance.balance, Store(Add(before, refinance.settledUnpaid)));
    // Interest paid then; a fixed-rate loan after: no review, no unpaid interest.
    EXPECT_EQ(Store(Sub(run.summary.totalPaid, run.summary.interestPaid)), 30000000);
    for (const EventOutcome& outcome : run.events)
        EXPECT_NE(outcome.event->kind, Kind::Review);
    EXPECT_EQ(run.rows.back().balance, 0);
    // Checks the new loan from its second row to the last but one. The final row is left out
    // because it settles whatever remains and may differ from the level payment.
    for (std::size_t i = static_cast<std::size_t>(refinance.event->afterRow) + 1; i + 1 < run.rows.size(); ++i)
        EXPECT_EQ(run.rows[i].payment, refinance.payment);
    // A rate change after it re-levels the payment at once.
    const Refinanced later = RunOf(loan, {{{Kind::RateChange, 2026, 8, "5"}, Refinance(2030, 8, "1.0"),
                                    {Kind::RateChange, 2032, 8, "2.0"}},
                                   std::nullopt,
                                   true});
    EXPECT_NE(later.events.back().payment, refinance.payment);
    EXPECT_EQ(later.rows.back().balance, 0);
}

TEST(Refinance, AmongOtherEvents)
{
    // A prepayment before it, a 期間短縮型 prepayment after it: each acts on
    // the loan as it then stands; both methods end at 0.
    const ScenarioInput scenario{{{Kind::Prepayment, 2030, 4, "2000000"},
                                  Refinance(2033, 3, "1.5", "", "500000", true),
                                  {Kind::Prepayment, 2040, 4, "3000000"}}};
    for (const RepaymentMethod method : {RepaymentMethod::LevelPayment, RepaymentMethod::EqualPrincipal}) {
        SCOPED_TRACE(int(method));
        const Refinanced run = RunOf(Loan(), scenario, method);
        ASSERT_EQ(run.events.size(), 3u);
        const EventOutcome& refinance = run.events[1];
        // Row 84's balance already reflects the 2030/4 prepayment, so the new principal is that
        // lowered balance plus the 500,000 of costs.
        EXPECT_EQ(refinance.balance, Store(Add(run.rows[83].balance, 500000)));
        // The rows still to come when none are given.
        EXPECT_EQ(refinance.last, run.events[0].last);
        // The 2040/4 prepayment shortens the new loan, so the last row moves forward a second
        // time, from the one the refinance had set.
        EXPECT_LT(run.events[2].last, refinance.last);
        EXPECT_EQ(run.rows.back().balance, 0);
        // Without the refinance the prepayments are still there.
        EXPECT_LT(run.comparison.without.rows, 420);
    }
    // A longer new loan runs past the old one's last row.
    const Refinanced longer = RunOf(Loan(), {{Refinance(2033, 3, "1.5", "420")}});
    // The new loan's 420 rows are counted from row 85, not from row 1, so row numbers run on to
    // 504.
    EXPECT_EQ(longer.rows.back().number, 84 + 420);
    EXPECT_EQ(longer.rows.back().balance, 0);
}

TEST(Refinance, EarlierEventsSeeTheLastRowOfTheLoanAsItStandsThen)
{
    // The last row is the plain schedule's until a refinance applies; one at
    // the last row applies not, however long its new loan.
    LoanInputs short24;
    // The default loan is first paid in 2005/9, so with 24 payments 2006/8 is row 12 and 2007/8 is
    // row 24. A refinance over 24 rows after row 12 ends at 12 + 24 = 36.
    short24.Kaisuu = "24";
    LoanInputs long398;
    long398.Gankin = "30000000";
    long398.Riritsu = "2.430";
    long398.Kaisuu = "398";
    long398.KariireNen = "2019";
    long398.KariireTsuki = "5";
    long398.KariireHi = "16";
    long398.SyokaiNen = "2019";
    long398.SyokaiTsuki = "6";
    long398.SyokaiHi = "20";
    const LoanInputs rules420 = Loan("30000000", "0.5", "420");
    struct Case {
        const char* name;
        LoanInputs loan;
        RepaymentMethod method;
        ScenarioInput scenario;
        std::size_t event;  // the outcome looked at
        // A pointer to member lets each case choose which figure of the outcome is compared:
        // payment, or computed for a review, whose cap can make the payment differ from it.
        double EventOutcome::*figure;
        double value;
        // The last row as it stood when that event acted, as opposed to rows, the final count. The
        // first case has 24 here and 36 there: a rate change before the refinance must not spread
        // over rows the new loan adds later.
        std::int64_t lastThen;
        std::int64_t rows;
        bool refinanced;
    };
    const RepaymentMethod level = RepaymentMethod::LevelPayment;
    // In the equal principal case six rows repay 416,666 each, leaving 7,500,004; less 1,000,000
    // that is 6,500,004, and over the 18 rows left to row 24 it gives 361,111. Spreading to row 36
    // instead would give a smaller figure.
    const Case cases[] = {
        {"a rate change re-levels over the old loan's rows", short24, level,
         {{{Kind::RateChange, 2006, 2, "3"}, Refinance(2006, 8, "1", "24")}}, 0, &EventOutcome::payment, 429153, 24, 36,
         true},
        {"the refinance then spreads over its own rows", short24, level,
         {{{Kind::RateChange, 2006, 2, "3"}, Refinance(2006, 8, "1", "24")}}, 1, &EventOutcome::payment, 213336, 36, 36,
         true},
        {"a rate change years before a refinance over 300 rows", long398, level,
         {{{Kind::RateChange, 2028, 6, "4.183"}, Refinance(2031, 11, "1.227", "300", "720000", true)}}, 0,
         &EventOutcome::payment, 132275, 398, 150 + 300, true},
        {"equal principal, a 返済額軽減型 prepayment", short24, RepaymentMethod::EqualPrincipal,
         {{{Kind::Prepayment, 2006, 2, "1000000", PrepaymentMode::Reduce}, Refinance(2006, 8, "1", "24")}}, 0,
         &EventOutcome::payment, 361111, 24, 36, true},
        {"a review under the rules", rules420, level,
         {{{Kind::RateChange, 2026, 8, "5"}, Refinance(2040, 3, "1", "420")}, std::nullopt, true}, 1,
         &EventOutcome::computed, 159290, 420, 168 + 420, true},
        {"a refinance at the last row", short24, RepaymentMethod::EqualPrincipal, {{Refinance(2007, 8, "1", "12")}}, 0,
         &EventOutcome::payment, 416666, 24, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Refinanced run = RunOf(c.loan, c.scenario, c.method);
        ASSERT_GT(run.events.size(), c.event);
        EXPECT_EQ(run.events[c.event].*c.figure, c.value);
        EXPECT_EQ(run.events[c.event].last, c.lastThen);
        const std::int64_t k = run.events[c.event].event->afterRow;
        // The row after it pays it (level), or repays it (equal principal).
        if (c.figure == &EventOutcome::payment && k < c.rows - 1) {
            const ListingRow& after = run.rows[static_cast<std::size_t>(k)];
            EXPECT_EQ(c.method == RepaymentMethod::LevelPayment ? after.payment : after.principal, c.value);
        }
        EXPECT_EQ(run.rows.size(), static_cast<std::size_t>(c.rows));
        EXPECT_EQ(run.rows.back().number, c.rows);
        EXPECT_EQ(run.rows.back().balance, 0);
        EXPECT_EQ(run.summary.rows, c.rows);
        // An event that does not apply is listed as skipped in the summary, so an empty list means
        // the refinance took effect.
        EXPECT_EQ(run.summary.skipped.Empty(), c.refinanced);
    }
}

TEST(Refinance, Refusals)
{
    struct Case {
        const char* name;
        EventInput event;
        std::string message;
    };
    // The row limit depends on the refinance's place: 84 rows come before it, and 2,147,483,647 -
    // 84 = 2,147,483,563, which keeps the last row number within 32 bits. The loan's own last row
    // falls in 2061/3, so 2070/1 matches no row.
    const Case cases[] = {
        {"a date no row carries", Refinance(2070, 1, "1.5"), "借り換え 2070/1: この年月の返済はありません"},
        {"a rate that is no number", Refinance(2033, 3, "1,5%"), "借り換え 2033/3 の利率 '1,5%' は浮動小数点数ではありません"},
        {"rows that are no number", Refinance(2033, 3, "1.5", "abc"), "借り換え 2033/3 の返済回数 'abc' は整数ではありません"},
        {"no rows", Refinance(2033, 3, "1.5", "0"), "借り換え 2033/3 の返済回数 0 は 1 回以上ではありません"},
        {"too many rows", Refinance(2033, 3, "1.5", "2147483647"),
         "借り換え 2033/3 の返済回数 2147483647 は 2147483563 回を超えます"},
        {"costs that are no number", Refinance(2033, 3, "1.5", "", "72万"), "借り換え 2033/3 の諸費用 '72万' は整数ではありません"},
        {"negative costs", Refinance(2033, 3, "1.5", "", "-1"), "借り換え 2033/3 の諸費用 -1 は 0 円以上ではありません"},
    };
    // The loan itself is valid, so a refusal can only come from the event under test.
    const LoanTerms terms = TermsOf(Loan());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MakeScenario(RepaymentMethod::LevelPayment, terms, {{c.event}});
            // Reached only when MakeScenario accepts the event; without it a missing refusal would
            // pass unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            // The message is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace hensai
