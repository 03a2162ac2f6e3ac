// Plan files: written and read back equal, hand-written ones read, and what
// cannot be read refused with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/text/plan_file.h"

namespace hensai {
namespace {

using Kind = ScheduleEvent::Kind;

// Together the plans set each kind of event used here, a deduction, a bonus, both repayment
// methods and both intervals, so a field lost in writing or reading breaks the comparison of the
// whole vector.
std::vector<Plan> FourPlans()
{
    Plan a{"A"};
    a.method = RepaymentMethod::LevelPayment;
    a.inputs.Gankin = "30000000";
    a.inputs.Riritsu = "0.5";
    a.inputs.Kaisuu = "420";
    // The refinance leaves one of its texts empty between filled ones, which has to come back
    // empty without shifting the values after it.
    a.scenario.events = {{Kind::Prepayment, 2030, 4, "1000000", PrepaymentMode::Keep},
                         {Kind::RateChange, 2031, 1, "1.2"},
                         {Kind::Refinance, 2033, 3, "1.5", PrepaymentMode::Shorten, "", "720000", true}};
    a.scenario.fiveYearRule = true;
    DeductionInput deduction;
    deduction.kind = HomeKind::Existing;
    deduction.grade = EnergyGrade::Zeh;
    deduction.family = true;
    deduction.price = "45000000";
    deduction.incomeTax = "120000";
    deduction.taxableIncome = "3000000";
    a.deduction = deduction;
    Plan b{"B"};
    b.inputs.Kubun = RepaymentInterval::TwiceYearly;
    b.inputs.Kaisuu = "50";
    Plan c{"C (固定 25 年)"};
    c.method = RepaymentMethod::LevelPayment;
    c.scenario.bonus = BonusInput{"3000000", 6};
    // Texts as typed, spaces and all.
    Plan d{"D"};
    d.inputs.Gankin = " 1 000 ";
    // An empty rate is no number, yet it must survive: plan files carry the input texts unparsed,
    // and ReadInput is where they become numbers.
    d.inputs.Riritsu = "";
    return {a, b, c, d};
}

TEST(PlanFile, PlansAreReadBackEqual)
{
    const std::vector<Plan> plans = FourPlans();
    const std::string text = PlanText(plans);
    EXPECT_EQ(ReadPlans(text), plans);
    // As a person writes it: no sections, CR LF, comments, defaults left out.
    const std::vector<Plan> hand = ReadPlans("# mine\r\nmethod=level\r\nprepay=2006/8:1000000\r\n\r\n");
    // Stops the test here if no plan was read, since the checks below index the first one.
    ASSERT_EQ(hand.size(), 1u);
    // Lines before any section header belong to a plan named A. A prepayment without a mode
    // shortens the term.
    EXPECT_EQ(hand[0].name, "A");
    EXPECT_EQ(hand[0].method, RepaymentMethod::LevelPayment);
    ASSERT_EQ(hand[0].scenario.events.size(), 1u);
    EXPECT_EQ(hand[0].scenario.events[0].mode, PrepaymentMode::Shorten);
    EXPECT_EQ(hand[0].inputs.Gankin, LoanInputs().Gankin);
}

TEST(PlanFile, WhatCannotBeReadIsRefusedWithItsLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[A]\nmethod=level\nspeed=9\n", "比較案のファイルの 3 行目: 'speed' は hensai-cli のオプションではありません"},
        {"[A]\nprincipal 30000000\n", "比較案のファイルの 2 行目: 'オプション=値' ではありません"},
        {"method=fast\n", "比較案のファイルの 1 行目: method の値 'fast' が読めません"},
        {"prepay=2006-8:1000\n", "比較案のファイルの 1 行目: prepay の値 '2006-8:1000' が読めません"},
        {"refinance=2033/3:1.5:336:720000:card\n",
         "比較案のファイルの 1 行目: refinance の値 '2033/3:1.5:336:720000:card' が読めません"},
        {"bonus=3000000:13\n", "比較案のファイルの 1 行目: bonus の値 '3000000:13' が読めません"},
        {"deduction=new:gold\n", "比較案のファイルの 1 行目: deduction の値 'new:gold' が読めません"},
    };
    for (const Case& c : cases) {
        try {
            ReadPlans(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EPlanError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace hensai
