// 住宅ローン控除: the worked checks, the law's table cell by cell, the 100 yen
// cut in integers, the taxes' shares, the 10-year rule, years without a row,
// a refinance at a year's end, and the refusals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::TermsOf;
const auto Loan = testing::LoanOf2026;


// What one run hands to the tests, keyed by calendar year. A year that was reported without a
// deduction holds nullopt in byYear, while a year that was not reported has no entry, so at()
// throws for it.
struct Years {
    std::map<std::int64_t, std::optional<DeductionYear>> byYear;
    std::map<std::int64_t, double> balance;  // the yearly table's year-end balance
    // The years in the order they arrive, so a test can see which one was reported first and last;
    // the maps sort by key and would hide that.
    std::vector<std::int64_t> order;
    DeductionSummary summary;
};

// Chains two consumers over one schedule: rows and events go into the yearly table, the table's
// finished years go into the deduction, and the deduction's callback fills the result. The
// borrowing year of the loan is handed to ReadDeduction, which uses it as the move-in year when
// the input names none.
Years RunOf(const LoanInputs& loan, const DeductionInput& input, std::vector<EventInput> events = {},
            bool fiveYearRule = false)
{
    const LoanTerms terms = TermsOf(loan);
    const DeductionPlan plan = ReadDeduction(input, terms, std::stoi(loan.KariireNen));
    const ScheduleStepper stepper =
        MakeScenario(RepaymentMethod::LevelPayment, terms, {std::move(events), std::nullopt, fiveYearRule});
    Years run;
    // Built before the table because the table's callback refers to it. Its own callback writes
    // into run by reference, so run has to be declared earlier still.
    DeductionYears years(plan, terms.KubunTsuki, [&](const YearRecord& year, const std::optional<DeductionYear>& d) {
        run.byYear[year.year] = d;
        run.balance[year.year] = year.balance;
        run.order.push_back(year.year);
    });
    YearlyTable table([&](const YearRecord& year) { years.Year(year); });
    ScheduleState state = Start(stepper);
    // The condition is constantly true, so the caller does not cut the run short. Events go to
    // both consumers, the table first, since a refinance or a prepayment changes the year-end
    // balance as well as the right to the deduction.
    RunRowsWhile(
        stepper, state, RowCount(stepper) + 1, [] { return true; }, [&](const ListingRow& row) { table.Row(row); },
        [&](const EventOutcome& outcome) {
            table.Event(outcome);
            years.Event(outcome);
        });
    // The table is finished first: its callback feeds the deduction, which can be closed only when
    // no further year can come from the table. Finishing the deduction then adds years of the
    // period that lie past the last row.
    table.Finish();
    years.Finish();
    run.summary = years.Summary();
    // The summary's own run agrees.
    EXPECT_EQ(SummarizeDeduction(stepper, plan).total, run.summary.total);
    return run;
}

// Sets the two fields that pick a cell of the table and leaves the rest at their defaults, so cap,
// period, rate and move-in year come from the table and the loan unless a test overrides them.
DeductionInput Home(HomeKind kind, EnergyGrade grade)
{
    DeductionInput input;
    input.kind = kind;
    input.grade = grade;
    return input;
}

// Each case makes a different limit decide 2026, where the balance is 39,254,995. The cap of
// 35,000,000 gives 245,000; for a family the cap is 45,000,000, so the balance counts and 274,784
// is cut to 274,700; a price of 38,000,000 gives 266,000; the energy-saving cap of 20,000,000
// gives 140,000.
TEST(Deduction, TheWorkedChecks)
{
    struct Case {
        const char* name;
        DeductionInput input;
        std::map<std::int64_t, std::int64_t> years;
        // A negative total means that the case does not check it.
        std::int64_t total;
    };
    DeductionInput zeh = Home(HomeKind::New, EnergyGrade::Zeh);
    zeh.price = "45000000";
    DeductionInput family = zeh;
    family.family = true;
    DeductionInput familyPrice = family;
    familyPrice.price = "38000000";
    DeductionInput energy = Home(HomeKind::New, EnergyGrade::EnergySaving);
    // In the last case the balance stays above the 20,000,000 cap through 2038, so all 13 years
    // give the same amount: 13 × 140,000 = 1,820,000.
    const Case cases[] = {
        {"新築 ZEH水準", zeh, {{2026, 245000}, {2031, 239200}, {2038, 186900}}, 2930900},
        {"子育て・若者夫婦世帯", family, {{2026, 274700}}, 3009000},
        {"with a price of 38,000,000", familyPrice, {{2026, 266000}}, -1},
        {"省エネ基準適合 in 2026", energy, {{2026, 140000}, {2038, 140000}}, 1820000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Years run = RunOf(Loan("40000000", "0.8", "420"), c.input);
        for (const auto& [year, amount] : c.years) {
            ASSERT_TRUE(run.byYear.at(year).has_value());
            EXPECT_EQ(run.byYear.at(year)->amount, amount) << year;
        }
        if (c.total >= 0) {
            EXPECT_EQ(run.summary.total, c.total);
        }
        // 13 years, and nothing after.
        EXPECT_FALSE(run.byYear.at(2039).has_value());
        // The move-in year is itself the first year of the period: 2026 + 13 − 1 = 2038.
        EXPECT_EQ(run.summary.plan.LastYear(), 2038);
    }
    // The year-end balance is the yearly table's: 39,254,995 at the end of 2026.
    DeductionInput large = zeh;
    // With the cap raised above the balance and the price cleared, neither limits the base, so the
    // bare year-end balance shows through.
    large.cap = "50000000";
    large.price.clear();
    EXPECT_EQ(RunOf(Loan("40000000", "0.8", "420"), large).byYear.at(2026)->base, 39254995);
}

// Calls DeductionFor directly on a hand-made plan, so the arithmetic is tested apart from the
// schedule and from reading the input.
TEST(Deduction, IsAWholeNumberOfHundredsWorkedInIntegers)
{
    DeductionPlan plan{};
    plan.moveIn = 2026;
    plan.years = 13;
    plan.cap = 50000000;
    // The rate is held in tenths of a percent, so 7 is 0.7 % and the deduction is base × 7 / 1000
    // in integers. For 12,345,678 that is 86,419, cut down to 86,400.
    plan.rateTenths = 7;
    plan.eligible = true;
    // 0.7 % in floating point loses 100 yen on both.
    EXPECT_EQ(DeductionFor(plan, 2026, 12345678, 0, DeductionEvents())->amount, 86400);
    // Exactly 210,000, already a whole number of hundreds; the slightest loss before the cut would
    // turn it into 209,900.
    EXPECT_EQ(DeductionFor(plan, 2026, 30000000, 0, DeductionEvents())->amount, 210000);
    // Against the interest, as the yearly table shows it in whole yen.
    EXPECT_EQ(DeductionFor(plan, 2026, 30000000, 200000.5, DeductionEvents())->lessInterest, 210000 - 200001);
    // The taxes' shares: income tax first, then at most 5 % of taxable income and 97,500.
    plan.incomeTax = 120000;
    // 5 % of 3,000,000 is 150,000, above the 97,500 limit, so here the fixed limit decides the
    // resident tax share.
    plan.taxableIncome = 3000000;
    // The deduction is 245,000. Income tax takes 120,000 of it, which leaves 125,000; resident tax
    // takes 97,500 and the other 27,500 is lost.
    const auto split = DeductionFor(plan, 2026, 35000000, 0, DeductionEvents())->tax;
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->incomeTax, 120000);
    EXPECT_EQ(split->residentTax, 97500);
    EXPECT_EQ(split->lost, 27500);
    // Now 5 % is 50,000, below 97,500, so the percentage decides instead.
    plan.taxableIncome = 1000000;
    EXPECT_EQ(DeductionFor(plan, 2026, 35000000, 0, DeductionEvents())->tax->residentTax, 50000);
    // Outside the period, none.
    EXPECT_FALSE(DeductionFor(plan, 2025, 35000000, 0, DeductionEvents()).has_value());
    // 2039 is the first year after a 13-year period that starts in 2026, as 2025 above is the last
    // one before it.
    EXPECT_FALSE(DeductionFor(plan, 2039, 35000000, 0, DeductionEvents()).has_value());
}

// Separates two ways of having no deduction: a loan that is too short from the start makes the
// plan ineligible, while a prepayment that shortens a long enough loan ends a running deduction
// and is recorded in summary.end.
TEST(Deduction, TheTenYearRule)
{
    DeductionInput zeh = Home(HomeKind::New, EnergyGrade::Zeh);
    zeh.cap = "20000000";
    // 20,000,000 at 1.0 % over 180 payments: 1,025,500 in all.
    EXPECT_EQ(RunOf(Loan("20000000", "1.0", "180"), zeh).summary.total, 1025500);
    // A 期間短縮型 prepayment that leaves 116 payments ends it from 2029.
    const Years ended = RunOf(Loan("20000000", "1.0", "180"), zeh, {{ScheduleEvent::Kind::Prepayment, 2029, 3, "7000000"}});
    // The 116 payments count from the first row: 36 made by 2029/3 and 80 left, short of the 120
    // that ten years need. The total is that of 2026, 2027 and 2028 alone.
    EXPECT_EQ(ended.summary.total, 373900);
    ASSERT_TRUE(ended.summary.end.has_value());
    EXPECT_EQ(ended.summary.end->year, 2029);
    EXPECT_EQ(ended.summary.end->afterRow, 36);
    // The year is still reported, with an amount of 0, because it lies inside the 13-year period;
    // nullopt is kept for years outside it.
    EXPECT_EQ(ended.byYear.at(2029)->amount, 0);
    // The rule does not reach back: the year before the prepayment keeps its deduction.
    EXPECT_GT(ended.byYear.at(2028)->amount, 0);
    // One that leaves 121 keeps it.
    const Years kept = RunOf(Loan("20000000", "1.0", "180"), zeh, {{ScheduleEvent::Kind::Prepayment, 2029, 3, "6500000"}});
    // Here 36 payments made and 85 left give 121, so the deduction goes on, on smaller balances;
    // hence a total below the 1,025,500 of the untouched loan.
    EXPECT_EQ(kept.summary.total, 600900);
    EXPECT_FALSE(kept.summary.end.has_value());
    // Repaid whole, the loan ends; nothing is ended by the rule.
    EXPECT_FALSE(RunOf(Loan("20000000", "1.0", "180"), zeh, {{ScheduleEvent::Kind::Prepayment, 2029, 3, "99999999"}})
                     .summary.end.has_value());

    // A loan under ten years from the start has no deduction for an event to
    // end: not a 返済額軽減型 prepayment (which keeps the term), not a 期間短縮型
    // one, not one after a refinance to a longer loan.
    using Kind = ScheduleEvent::Kind;
    EventInput longer{Kind::Refinance, 2027, 3, "1.0"};
    // The new loan runs for 300 payments, well past ten years, yet the case below still expects no
    // deduction: eligibility is settled by the plain schedule.
    longer.rows = "300";
    const std::pair<const char*, std::vector<EventInput>> underTen[] = {
        {"返済額軽減型", {{Kind::Prepayment, 2029, 3, "1000000", PrepaymentMode::Reduce}}},
        {"期間短縮型", {{Kind::Prepayment, 2029, 3, "1000000", PrepaymentMode::Shorten}}},
        {"after a refinance", {longer, {Kind::Prepayment, 2029, 3, "15000000", PrepaymentMode::Shorten}}},
    };
    for (const auto& [name, events] : underTen) {
        SCOPED_TRACE(name);
        // 100 monthly payments are under ten years before any event applies.
        const Years under = RunOf(Loan("20000000", "1.0", "100"), zeh, events);
        EXPECT_FALSE(under.summary.plan.eligible);
        // An end would report that the event took away a deduction this loan did not have.
        EXPECT_FALSE(under.summary.end.has_value());
        EXPECT_EQ(under.summary.total, 0);
    }

    // The plain schedule's term: 119 monthly or 20 twice-yearly payments are under ten years.
    struct Term {
        const char* payments;
        RepaymentInterval interval;
        bool eligible;
    };
    // The expected values fit a count of months from the first payment to the last, both included:
    // 119 and 120 for the monthly loans, 115 and 121 for 20 and 21 half-yearly payments. Each pair
    // stands on either side of 120.
    for (const Term& term : {Term{"119", RepaymentInterval::Monthly, false}, Term{"120", RepaymentInterval::Monthly, true},
                             Term{"20", RepaymentInterval::TwiceYearly, false},
                             Term{"21", RepaymentInterval::TwiceYearly, true}}) {
        LoanInputs loan = Loan("20000000", "1.0", term.payments);
        loan.Kubun = term.interval;
        const Years run = RunOf(loan, zeh);
        EXPECT_EQ(run.summary.plan.eligible, term.eligible) << term.payments;
        // An ineligible plan has to give a total of exactly 0, not merely carry the flag.
        EXPECT_EQ(run.summary.total > 0, term.eligible) << term.payments;
    }
}

TEST(Deduction, YearsWithoutARow)
{
    // Drawn in December, first repaid in January: the borrowing year has the whole loan.
    LoanInputs december = Loan("20000000", "1.0", "180");
    // Moves only the borrowing back to December 2025; the first payment falls in January, so the
    // yearly table has no row in 2025.
    december.KariireNen = "2025";
    december.KariireTsuki = "12";
    december.SyokaiTsuki = "1";
    DeductionInput zeh = Home(HomeKind::New, EnergyGrade::Zeh);
    const Years run = RunOf(december, zeh);
    // The borrowing year has to come first although no row produced it.
    EXPECT_EQ(run.order.front(), 2025);
    ASSERT_TRUE(run.byYear.at(2025).has_value());
    EXPECT_EQ(run.byYear.at(2025)->base, 20000000);
    EXPECT_EQ(run.byYear.at(2025)->amount, 140000);
    // The period follows the borrowing year, not the year of the first payment: 2025 + 13 − 1 =
    // 2037.
    EXPECT_EQ(run.summary.plan.LastYear(), 2037);
    // A period past the last row: its years are there, at 0.
    DeductionInput long_ = zeh;
    // Replaces the table's 13 years, so the period runs to 2026 + 20 − 1 = 2045, long after the
    // 120 payments are over.
    long_.years = "20";
    const Years past = RunOf(Loan("5000000", "1.0", "120"), long_);
    EXPECT_EQ(past.order.back(), 2045);
    EXPECT_EQ(past.byYear.at(2040)->amount, 0);
}

TEST(Deduction, ARefinanceOnAYearsLastRowIsInThatYearsBalance)
{
    // 30,000,000 at 1 % over 420 payments; the refinance after 2026/12, the
    // year's last row: the new loan is the year-end balance, and the balance
    // counts in the ratio of the loan before to it.
    using Kind = ScheduleEvent::Kind;
    EventInput added{Kind::Refinance, 2026, 12, "1.5"};
    // The costs reach the balance only when costsAdded is set; the copy below differs in that flag
    // alone, so the two cases isolate its effect.
    added.costs = "720000";
    added.costsAdded = true;
    EventInput cash = added;
    cash.costsAdded = false;
    struct Case {
        const char* name;
        std::vector<EventInput> events;
        bool fiveYearRule;
        double balance;
        std::int64_t deduction;
        // Left empty where only the year of the refinance is checked.
        std::optional<std::int64_t> total;
    };
    // Scaling the new balance by old loan over new loan leaves the old loan as the base. With
    // costs added, 29,461,035 × 0.7 % gives 206,200, where the full 30,181,035 would give 211,200.
    // In the last case 29,880,580 gives 209,100 rather than the 214,700 of 30,682,206.
    const Case cases[] = {
        // 29,461,035 before, 720,000 added.
        {"costs added to the loan", {added}, false, 30181035, 206200, 2297500},
        {"costs in cash", {cash}, false, 29461035, 206200, std::nullopt},
        // At 8 % the payment leaves 801,626 unpaid on 29,880,580.
        {"the unpaid interest taken over", {{Kind::RateChange, 2026, 5, "8"}, {Kind::Refinance, 2026, 12, "1.5"}}, true,
         30682206, 209100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Years run = RunOf(Loan("30000000", "1", "420"), Home(HomeKind::New, EnergyGrade::Zeh), c.events,
                                c.fiveYearRule);
        // The yearly table shows the whole new loan; the ratio applies to the deduction alone.
        EXPECT_EQ(run.balance.at(2026), c.balance);
        ASSERT_TRUE(run.byYear.at(2026).has_value());
        EXPECT_EQ(run.byYear.at(2026)->amount, c.deduction);
        if (c.total) {
            EXPECT_EQ(run.summary.total, *c.total);
        }
    }
}

TEST(Deduction, EveryCellOfTheTable)
{
    // The note's table, as it reads: "a / b" other / family; 0 where not admitted.
    struct Cell {
        HomeKind kind;
        EnergyGrade grade;
        std::int64_t caps[4][2];  // 2022–23, 2024–25, 2026–27, 2028–30
        std::int32_t years[4];
    };
    using enum HomeKind;
    using enum EnergyGrade;
    constexpr std::int64_t M = 1000000;
    const Cell cells[] = {
        {New, Certified, {{50 * M, 50 * M}, {45 * M, 50 * M}, {45 * M, 50 * M}, {45 * M, 50 * M}}, {13, 13, 13, 13}},
        {Resale, Certified, {{50 * M, 50 * M}, {45 * M, 50 * M}, {45 * M, 50 * M}, {45 * M, 50 * M}}, {13, 13, 13, 13}},
        {New, Zeh, {{45 * M, 45 * M}, {35 * M, 45 * M}, {35 * M, 45 * M}, {35 * M, 45 * M}}, {13, 13, 13, 13}},
        {Resale, Zeh, {{45 * M, 45 * M}, {35 * M, 45 * M}, {35 * M, 45 * M}, {35 * M, 45 * M}}, {13, 13, 13, 13}},
        {New, EnergySaving, {{40 * M, 40 * M}, {30 * M, 40 * M}, {20 * M, 30 * M}, {0, 0}}, {13, 13, 13, 0}},
        {Resale, EnergySaving, {{40 * M, 40 * M}, {30 * M, 40 * M}, {20 * M, 30 * M}, {20 * M, 30 * M}}, {13, 13, 13, 13}},
        {New, Other, {{30 * M, 30 * M}, {0, 0}, {0, 0}, {0, 0}}, {13, 0, 0, 0}},
        {Resale, Other, {{30 * M, 30 * M}, {20 * M, 20 * M}, {20 * M, 20 * M}, {20 * M, 20 * M}}, {13, 10, 10, 10}},
        {Existing, Certified, {{30 * M, 30 * M}, {30 * M, 30 * M}, {35 * M, 45 * M}, {35 * M, 45 * M}}, {10, 10, 13, 13}},
        {Existing, Zeh, {{30 * M, 30 * M}, {30 * M, 30 * M}, {35 * M, 45 * M}, {35 * M, 45 * M}}, {10, 10, 13, 13}},
        {Existing, EnergySaving, {{30 * M, 30 * M}, {30 * M, 30 * M}, {20 * M, 30 * M}, {20 * M, 30 * M}}, {10, 10, 13, 13}},
        {Existing, Other, {{20 * M, 20 * M}, {20 * M, 20 * M}, {20 * M, 20 * M}, {20 * M, 20 * M}}, {10, 10, 10, 10}},
    };
    // Maps a move-in year to its column. Years outside the table also land on a column, 2021 on
    // the first and 2031 on the last, so the range has to be tested separately.
    const auto band = [](std::int32_t year) { return year <= 2023 ? 0 : year <= 2025 ? 1 : year <= 2027 ? 2 : 3; };
    for (const Cell& cell : cells) {
        // Starts one year before the table and ends one year after it, to check both edges as well
        // as the inside.
        for (std::int32_t year = 2021; year <= 2031; ++year) {
            for (const bool family : {false, true}) {
                SCOPED_TRACE(::testing::Message() << int(cell.kind) << " " << int(cell.grade) << " " << year << " "
                                                  << family);
                const auto cap = CapOf(cell.kind, cell.grade, year, family);
                // CapOf has to answer nullopt both for a year outside the table and for an empty
                // cell, not a cap of 0.
                if (year < kFirstTableYear || year > kLastTableYear || cell.years[band(year)] == 0) {
                    EXPECT_FALSE(cap.has_value());
                    continue;
                }
                ASSERT_TRUE(cap.has_value());
                EXPECT_EQ(cap->cap, cell.caps[band(year)][family ? 1 : 0]);
                EXPECT_EQ(cap->years, cell.years[band(year)]);
            }
        }
    }
}

// Checks the exact wording of each refusal, then the inputs next to them that have to be accepted.
// The wording is part of what is tested, so a changed message needs a change here too.
TEST(Deduction, Refusals)
{
    struct Case {
        const char* name;
        DeductionInput input;
        std::string message;
    };
    // Takes the input by value and returns the changed copy, so the shared zeh input stays as it
    // was for the following cases.
    const auto with = [](DeductionInput input, auto change) {
        change(input);
        return input;
    };
    const DeductionInput zeh = Home(HomeKind::New, EnergyGrade::Zeh);
    const Case cases[] = {
        {"a cell the table leaves empty", with(Home(HomeKind::New, EnergyGrade::Other), [](auto&) {}),
         "住宅ローン控除: 2026 年入居の新築・その他は表では対象外のため、控除限度額と控除期間を指定してください"},
        {"a cap alone for it", with(Home(HomeKind::New, EnergyGrade::Other), [](auto& i) { i.cap = "20000000"; }),
         "住宅ローン控除: 2026 年入居の新築・その他は表では対象外のため、控除限度額と控除期間を指定してください"},
        {"a move-in year outside the table", with(zeh, [](auto& i) { i.moveIn = "2031"; }),
         "住宅ローン控除: 入居年 2031 は表 (2022〜2030 年) にないため、控除限度額と控除期間を指定してください"},
        {"a bad number", with(zeh, [](auto& i) { i.price = "4500万"; }),
         "住宅ローン控除の取得対価 '4500万' は整数ではありません"},
        {"a rate of two decimals", with(zeh, [](auto& i) { i.rate = "0.75"; }),
         "住宅ローン控除の控除率 '0.75' は小数第 1 位までの百分率ではありません"},
        {"income tax alone", with(zeh, [](auto& i) { i.incomeTax = "120000"; }),
         "住宅ローン控除: 所得税額と課税総所得金額等は両方を指定してください"},
        {"taxable income alone", with(zeh, [](auto& i) { i.taxableIncome = "3000000"; }),
         "住宅ローン控除: 所得税額と課税総所得金額等は両方を指定してください"},
        {"a negative cap", with(zeh, [](auto& i) { i.cap = "-1"; }), "住宅ローン控除の控除限度額 -1 は 0 以上ではありません"},
        {"no years", with(zeh, [](auto& i) { i.years = "0"; }), "住宅ローン控除の控除期間 0 は 1 以上ではありません"},
    };
    const LoanTerms terms = TermsOf(Loan("40000000", "0.8", "420"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadDeduction(c.input, terms, 2026);
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // Both overrides take a cell the table leaves empty, and a year outside it.
    DeductionInput both = with(Home(HomeKind::New, EnergyGrade::Other), [](auto& i) {
        // The cap and the period have to be given together, as the case with a cap alone shows;
        // with both, the table is not needed and even 2035 is accepted.
        i.cap = "20000000";
        i.years = "10";
        i.moveIn = "2035";
    });
    const DeductionPlan plan = ReadDeduction(both, terms, 2026);
    EXPECT_EQ(plan.cap, 20000000);
    EXPECT_EQ(plan.years, 10);
    EXPECT_EQ(plan.moveIn, 2035);
    // Both spellings of one percent give 10 tenths.
    EXPECT_EQ(ReadDeduction(with(zeh, [](auto& i) { i.rate = "1.0"; }), terms, 2026).rateTenths, 10);
    EXPECT_EQ(ReadDeduction(with(zeh, [](auto& i) { i.rate = "1"; }), terms, 2026).rateTenths, 10);
    // A period past the year 2,147,483,647 overflows, as a date would; one that ends in it does not.
    const DeductionInput ten = with(Home(HomeKind::New, EnergyGrade::Other), [](auto& i) {
        // No move-in year is set here, so the year passed to ReadDeduction becomes the first year
        // of the period.
        i.cap = "30000000";
        i.years = "10";
    });
    try {
        // The last year would be 2,147,483,639 + 10 − 1 = 2,147,483,648, one above the 32-bit
        // maximum.
        ReadDeduction(ten, terms, 2147483647 - 8);
        ADD_FAILURE() << "not refused";
    } catch (const EIntOverflow& error) {
        EXPECT_STREQ(error.what(), "整数のオーバーフロー");
    }
    // One year earlier the period ends exactly on the maximum, which is still accepted.
    EXPECT_EQ(ReadDeduction(ten, terms, 2147483647 - 9).LastYear(), 2147483647);
}

}  // namespace
}  // namespace hensai
