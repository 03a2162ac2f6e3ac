// Plan files: written and read back equal, hand-written ones read, and what
// cannot be read refused with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "calc/terms/separators.h"
#include "calc/text/plan_file.h"

namespace hensai {
namespace {

using namespace std::string_literals;
using Kind = ScheduleEvent::Kind;

// Checks plan files in both directions: plans are written to text and read back, and texts and
// plans that cannot make the trip are refused with an exact message. FourPlans and EveryKindOfPlan
// supply the plans, PlanFileText and PlanText write them, and ReadPlans reads them.
// ExpectPlanError runs one action and compares the message of the EPlanError it throws; no error
// counts as a failure, and an error of another type is not caught here and fails the test that
// called it. Decimal separators are shared state, so the test that changes them puts them back.
template <typename Action>
void ExpectPlanError(Action action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const EPlanError& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

// The names differ and the values can all be written, because both the round trip and the check of
// PlanOptions use these plans. A carries events, deduction, costs and birth, while B and C leave
// most options at their defaults.
std::vector<Plan> FourPlans()
{
    Plan a{"A"};
    a.method = RepaymentMethod::LevelPayment;
    a.inputs.Gankin = "30000000";
    a.inputs.Riritsu = "0.5";
    a.inputs.Kaisuu = "420";
    // The figures after a refinance's mode are written between its rate and the closing word, as
    // in 2033/3:1.5:336:720000:card among the refusals below. The empty one here must come back
    // empty, not as a number.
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
    a.costs.fee = {"2.2%", true};
    a.costs.other = {"400000"};
    a.birth = BirthInput{"1991", "7"};
    Plan b{"B"};
    b.inputs.Kubun = RepaymentInterval::TwiceYearly;
    b.inputs.Kaisuu = "50";
    Plan c{"C (固定 25 年)"};
    c.method = RepaymentMethod::LevelPayment;
    c.scenario.bonus = BonusInput{"3000000", 6};
    c.costs.guarantee = {"618420"};
    c.costs.effectiveRate = true;
    // Texts as typed, spaces and all.
    Plan d{"D"};
    // The file keeps what was typed and does not judge it as a number, so the spaces and the empty
    // rate must survive.
    d.inputs.Gankin = " 1 000 ";
    d.inputs.Riritsu = "";
    return {a, b, c, d};
}

// Every option a plan can hold, each kind and mode, in plans of one to six.
std::vector<std::vector<Plan>> EveryKindOfPlan()
{
    // A set is one file's worth of plans, so the names within a set must differ, while two sets
    // may both hold an A.
    std::vector<std::vector<Plan>> sets = {FourPlans(), {Plan{"A"}}};
    Plan terms{"terms as typed"};
    // One text for each box below, matched by position, so the two lists must stay the same
    // length. =9 and #1 would mean something at the start of a line, but after the option's own =
    // they are plain value.
    const std::string texts[] = {"2147483647", "0,5", "", "-1", " 8 ", "1e2", "2 147", "=9", "#1"};
    // The pointers reach into terms itself, so the loop fills the plan in place before it is
    // copied into a set at the end.
    std::string* const boxes[] = {&terms.inputs.Gankin,     &terms.inputs.Riritsu,     &terms.inputs.Kaisuu,
                                  &terms.inputs.KariireNen, &terms.inputs.KariireTsuki, &terms.inputs.KariireHi,
                                  &terms.inputs.SyokaiNen,  &terms.inputs.SyokaiTsuki,  &terms.inputs.SyokaiHi};
    for (std::size_t i = 0; i < std::size(boxes); ++i)
        *boxes[i] = texts[i];
    Plan events{"events"};
    events.method = RepaymentMethod::LevelPayment;
    // The year -5 and the month 13 are there on purpose: an event's date is carried as given,
    // whereas a bonus month of 13 is refused by the reader. Empty texts are covered for a
    // prepayment and a rate change, but a refinance needs its rate.
    events.scenario.events = {{Kind::Prepayment, 2006, 8, "1000000", PrepaymentMode::Shorten},
                              {Kind::Prepayment, 2007, 1, "", PrepaymentMode::Reduce},
                              {Kind::Prepayment, -5, 13, " 5 ", PrepaymentMode::Keep},
                              {Kind::RateChange, 2008, 2, "3,5"},
                              {Kind::RateChange, 2009, 2, ""},
                              {Kind::Refinance, 2010, 3, "1.5", PrepaymentMode::Shorten, "", "", false},
                              {Kind::Refinance, 2011, 3, "1", PrepaymentMode::Shorten, "240", "", false},
                              {Kind::Refinance, 2012, 3, "0.9", PrepaymentMode::Shorten, "", "800000", true},
                              {Kind::Refinance, 2013, 3, "2", PrepaymentMode::Shorten, "100", "1", false}};
    // Rise paths, with and without a limit.
    EventInput rises{Kind::RatePath, 2027, 3, "0.25"};
    // push_back copies, so the same variable serves twice. The second path keeps every 12 and
    // count 4, and changes only the step and the limit.
    rises.every = "12";
    rises.count = "4";
    events.scenario.events.push_back(rises);
    rises.text = "-0,1";
    rises.limit = "0,5";
    events.scenario.events.push_back(rises);
    Plan bonus{"]bonus["};
    // The amount holds a colon, which is also the mark before the month, so 3:000:12 has to come
    // back as 3:000 and 12.
    bonus.scenario.bonus = BonusInput{"3:000", 12};
    bonus.scenario.fiveYearRule = true;
    std::vector<Plan> deductions;
    const HomeKind kinds[] = {HomeKind::New, HomeKind::Resale, HomeKind::Existing};
    const EnergyGrade grades[] = {EnergyGrade::Certified, EnergyGrade::Zeh, EnergyGrade::EnergySaving,
                                  EnergyGrade::Other};
    for (const HomeKind kind : kinds) {
        for (const EnergyGrade grade : grades) {
            Plan plan{"home " + std::to_string(deductions.size())};
            plan.deduction = DeductionInput{};
            plan.deduction->kind = kind;
            plan.deduction->grade = grade;
            // There are four grades to a home, so an odd index falls on the second and fourth:
            // family goes with Zeh and Other.
            plan.deduction->family = deductions.size() % 2 == 1;
            // Index 3 is a new home of grade Other. It alone has the figures filled in, and the
            // other eleven show that a deduction without them is read back too.
            if (deductions.size() == 3) {
                plan.deduction->moveIn = "2026";
                plan.deduction->price = "45000000";
                plan.deduction->cap = "30000000";
                plan.deduction->years = "13";
                plan.deduction->rate = "0,7";
                plan.deduction->incomeTax = "120000";
                plan.deduction->taxableIncome = "3000000";
            }
            deductions.push_back(plan);
        }
    }
    // Three kinds by four grades make 12 plans, cut into two sets of 6. The end is taken as first
    // + 6 unchecked, so a total that is not a multiple of 6 would run past the vector.
    for (std::size_t first = 0; first < deductions.size(); first += 6)
        sets.emplace_back(deductions.begin() + static_cast<std::ptrdiff_t>(first),
                          deductions.begin() + static_cast<std::ptrdiff_t>(first + 6));
    // The outer spaces belong to the name and must not be trimmed. # and =A in the same set would
    // be a comment or an option on a bare line, but inside the brackets they are names.
    Plan names{" spaced 名前 "};
    sets.push_back({terms, events, bonus, names, Plan{"#"}, Plan{"=A"}});
    return sets;
}

TEST(PlanFile, PlansAreReadBackEqual)
{
    for (const std::vector<Plan>& plans : EveryKindOfPlan()) {
        const std::string text = PlanFileText(plans);
        SCOPED_TRACE(text);
        // For plans a file can hold, the refusing writer and the plain one must give the same
        // text.
        EXPECT_EQ(text, PlanText(plans));
        const std::vector<Plan> back = ReadPlans(text);
        ASSERT_EQ(back.size(), plans.size());
        for (std::size_t i = 0; i < plans.size(); ++i) {
            EXPECT_EQ(back[i].name, plans[i].name);
            // The plans are compared through their written form, one at a time, so a difference
            // shows up as differing option lines.
            EXPECT_EQ(PlanText({back[i]}), PlanText({plans[i]}));
        }
    }
    // As a person writes it: no sections, CR LF, comments, defaults left out.
    const std::vector<Plan> hand =
        ReadPlans("# mine\r\nmethod=level\r\nprepay=2006/8:1000000\r\nfee=2.2%\r\nbirth=1991/7\r\n\r\n");
    ASSERT_EQ(hand.size(), 1u);
    // Options without a heading make a single plan, which gets the name A.
    EXPECT_EQ(hand[0].name, "A");
    EXPECT_EQ(hand[0].method, RepaymentMethod::LevelPayment);
    ASSERT_EQ(hand[0].scenario.events.size(), 1u);
    // The prepayment was written without a mode, and Shorten is what the reader fills in.
    EXPECT_EQ(hand[0].scenario.events[0].mode, PrepaymentMode::Shorten);
    EXPECT_EQ(hand[0].inputs.Gankin, LoanInputs().Gankin);
    EXPECT_EQ(hand[0].costs.fee.amount, "2.2%");
    // A fee without a closing word is not added. Plan A of FourPlans covers the added one.
    EXPECT_FALSE(hand[0].costs.fee.added);
    ASSERT_TRUE(hand[0].birth);
    EXPECT_EQ(hand[0].birth->month, "7");
}

TEST(PlanFile, EditorsLineEndsAndByteOrderMarkAreRead)
{
    const std::string plans = "[A]\nmethod=level\n[B]\npayments=50\n";
    std::string cr = plans;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    // The same two plans in five spellings. The mixed ones put CR LF, lone CR and LF in one text,
    // have blank lines made of CR alone, and in one case end without a line end.
    const std::string texts[] = {
        plans,
        "\xEF\xBB\xBF" + plans,
        cr,
        "\xEF\xBB\xBF" "[A]\r\nmethod=level\r[B]\npayments=50",
        "# two plans\r\r[A]\r\nmethod=level\r\n\r\n[B]\rpayments=50\r",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::vector<Plan> read = ReadPlans(text);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].name, "A");
        EXPECT_EQ(read[0].method, RepaymentMethod::LevelPayment);
        EXPECT_EQ(read[1].name, "B");
        EXPECT_EQ(read[1].inputs.Kaisuu, "50");
    }
}

TEST(PlanFile, TheDefaultRateIsWrittenWithTheDecimalSeparator)
{
    // The separators outlive this test and affect how later ones read numbers, so the values found
    // here are set again at the end.
    const Separators before = CurrentSeparators();
    for (const auto& [group, decimal, rate] : {std::tuple{'.', ',', "2,375"}, std::tuple{',', '.', "2.375"}}) {
        SetSeparators(group, decimal);
        // The text gives no rate, so the reader supplies the default. It must be read anew under
        // each pair of separators, because the default is spelled with the one in force.
        const std::vector<Plan> read = ReadPlans("[A]\nmethod=level\n[B]\n");
        ASSERT_EQ(read.size(), 2u);
        for (const Plan& plan : read) {
            EXPECT_EQ(plan.inputs.Riritsu, rate);
            LoanTerms terms;
            // The spelled default must also be readable as input: 2.375 written with the wrong
            // separator would not do as a rate.
            EXPECT_NO_THROW(ReadInput(plan.inputs, terms));
        }
    }
    SetSeparators(before.group, before.decimal);
}

TEST(PlanFile, WhatCannotBeReadIsRefusedWithItsLine)
{
    struct Case {
        // A std::string and not a char pointer, because some of the texts contain a NUL byte that
        // would end a C string early.
        std::string text;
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
        {"fee=2.2%:card\n", "比較案のファイルの 1 行目: fee の値 '2.2%:card' が読めません"},
        {"guarantee=:loan\n", "比較案のファイルの 1 行目: guarantee の値 ':loan' が読めません"},
        {"birth=1991-7\n", "比較案のファイルの 1 行目: birth の値 '1991-7' が読めません"},
        {"effective-rate=1\n", "比較案のファイルの 1 行目: effective-rate の値 '1' が読めません"},
        // Lines counted at CR as at LF.
        {"[A]\rmethod=level\rmethod=fast\r", "比較案のファイルの 3 行目: method の値 'fast' が読めません"},
        // The deduction's figures without the home they are about, as the command line refuses them.
        {"[A]\nmethod=level\ndeduction-cap=30000000\nprice=1\n",
         "比較案のファイルの 3 行目: deduction-cap goes with deduction"},
        {"[A]\nfamily=yes\n[B]\ndeduction=new:zeh\n", "比較案のファイルの 2 行目: family goes with deduction"},
        {"[A]\nfamily=no\n", "比較案のファイルの 2 行目: family goes with deduction"},
        {"taxable-income=3000000\nmove-in=2026\n", "比較案のファイルの 1 行目: taxable-income goes with deduction"},
        // Sections: each named once, named at all, and nothing before the first.
        {"[A]\nmethod=level\n\n[B]\n[A]\n", "比較案のファイルの 5 行目: 案 'A' は 1 行目にもあります"},
        {"[A]\n[]\n", "比較案のファイルの 2 行目: 案の名前がありません"},
        {"# defaults\nmethod=level\n[A]\n", "比較案のファイルの 2 行目: 'method' が最初の案の見出しより前にあります"},
        // A NUL byte, or bytes that are not UTF-8, shown as the messages show them.
        {"[A]\nprincipal=100\0" "00\n"s, "比較案のファイルの 2 行目: principal の値 '100\\x0000' が読めません"},
        {"prepay=2006/8:100\0:keep\n"s, "比較案のファイルの 1 行目: prepay の値 '2006/8:100\\x00:keep' が読めません"},
        {"[A\0]\n"s, "比較案のファイルの 1 行目: 案の名前 'A\\x00' が読めません"},
        {"[A]\nmethod=\xff\x01\n", "比較案のファイルの 2 行目: method の値 '\\xff\\x01' が読めません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectPlanError([&] { ReadPlans(c.text); }, c.message);
    }
}

TEST(PlanFile, PlansBeyondWhatTheReaderHoldsAreRefused)
{
    const std::string six = "[A]\n[B]\n[C]\n\n[D]\n# more\n[E]\n[F]\n";
    EXPECT_EQ(ReadPlans(six).size(), 6u);
    EXPECT_EQ(ReadPlans(six, 6).size(), 6u);
    ExpectPlanError([&] { ReadPlans(six, 4); },
                    "比較案のファイルの 7 行目: 5 つ目の案 'E' は開けません: 比較できるのは 4 案までです");
}

// What a plan file could not give back is refused when written, never lost.
TEST(PlanFile, WhatTheFileCannotHoldIsRefusedWhenWritten)
{
    struct Case {
        std::vector<Plan> plans;
        const char* message;
    };
    std::vector<Case> cases;
    // The changed plan A is put after an untouched B, so the message must name the plan at fault
    // and not simply the first. The change receives the plan by reference and spoils one thing in
    // it.
    const auto add = [&](auto change, const char* message) {
        Plan plan{"A"};
        change(plan);
        cases.push_back({{Plan{"B"}, plan}, message});
    };
    add([](Plan& plan) { plan.inputs.Gankin = "100\r"; },
        "案 'A' の principal の値 '100\\x0d' は比較案のファイルに書けません");
    add([](Plan& plan) { plan.inputs.SyokaiHi = "2\n5"; },
        "案 'A' の first-day の値 '2\\x0a5' は比較案のファイルに書けません");
    add([](Plan& plan) { plan.inputs.Riritsu = "1\0"s; }, "案 'A' の rate の値 '1\\x00' は比較案のファイルに書けません");
    // Written out, the colon in the amount would look like the mark between two fields, and
    // 2006/8:1:0:keep could not be divided back into what was given.
    add([](Plan& plan) { plan.scenario.events = {{Kind::Prepayment, 2006, 8, "1:0", PrepaymentMode::Keep}}; },
        "案 'A' の prepay の値 '2006/8:1:0:keep' は比較案のファイルに書けません");
    add([](Plan& plan) { plan.scenario.events = {{Kind::RateChange, 2006, 8, "1:reduce"}}; },
        "案 'A' の rate-change の値 '2006/8:1:reduce' は比較案のファイルに書けません");
    add([](Plan& plan) {
        plan.scenario.events = {{Kind::Refinance, 2006, 8, "1", PrepaymentMode::Shorten, "1:2", "", false}};
    }, "案 'A' の refinance の値 '2006/8:1:1:2::cash' は比較案のファイルに書けません");
    // The closing word is still written, so the four colons enclose an empty rate and two empty
    // figures. The figures may be empty, as the round trip shows, but the rate may not.
    add([](Plan& plan) { plan.scenario.events = {{Kind::Refinance, 2006, 8, ""}}; },
        "案 'A' の refinance の値 '2006/8::::cash' は比較案のファイルに書けません");
    add([](Plan& plan) { plan.scenario.bonus = BonusInput{"1", 0}; },
        "案 'A' の bonus の値 '1:0' は比較案のファイルに書けません");
    add([](Plan& plan) {
        // The deduction is absent by default and has to be created before its price can be set.
        plan.deduction = DeductionInput{};
        plan.deduction->price = "4500\r\n";
    }, "案 'A' の price の値 '4500\\x0d\\x0a' は比較案のファイルに書けません");
    // These three are about names, not option values: a line end inside one, an empty one, and a
    // repeat that is found even with another plan between. The reader refuses an empty or repeated
    // heading as well, so such a file could not be opened again.
    cases.push_back({{Plan{"A"}, Plan{"A\r"}}, "案の名前 'A\\x0d' は比較案のファイルに書けません"});
    cases.push_back({{Plan{""}}, "案の名前 '' は比較案のファイルに書けません"});
    cases.push_back({{Plan{"A"}, Plan{"B"}, Plan{"A"}}, "案 'A' が二つあり、比較案のファイルに書けません"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ExpectPlanError([&] { PlanFileText(c.plans); }, c.message);
    }
}

// A refusal's line and reason apart, for a reader that gave the lines; a
// plan's options are its section's lines.
TEST(PlanFile, ARefusalKeepsItsLineAndReasonApart)
{
    try {
        ReadPlans("[A]\nprincipal=1\nbonus=3000000:13\n");
        ADD_FAILURE();
    } catch (const EPlanError& error) {
        // Line gives the number and Why the reason without the file and line words in front, so a
        // reader that numbers lines its own way can build its own message.
        EXPECT_EQ(error.Line(), 3u);
        EXPECT_EQ(error.Why(), "bonus の値 '3000000:13' が読めません");
    }
    for (const Plan& kept : FourPlans()) {
        std::string lines;
        // Joining the pairs as key=value lines must rebuild the section exactly, in the same
        // order, below the comment and the heading that PlanText puts first.
        for (const auto& [key, value] : PlanOptions(kept))
            lines += key + "=" + value + "\n";
        EXPECT_EQ("# hensai plans: hensai-cli --plan FILE reads them\n\n[" + kept.name + "]\n" + lines, PlanText({kept}));
    }
}

}  // namespace
}  // namespace hensai
