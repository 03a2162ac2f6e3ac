/*
 * Turns what the user gave for a scenario into the stepper that runs it, refusing combinations
 * that cannot go together. MakeScenario settles the bonus part first and returns from there;
 * otherwise it reads the events, adds a stress rise as one more rise path, and lets the five-year
 * rules choose between LevelWithRules and MakeStepper. The checks run in a fixed order, which
 * decides the message shown when several things are wrong at once.
 */
#include "calc/schedule/scenario.h"

#include "calc/number/errors.h"
#include "calc/terms/parse.h"

namespace hensai {

namespace {

BonusPlan ReadBonus(const BonusInput& input, const LoanTerms& terms)
{
    const std::int32_t amount = ParseInteger(input.amount);
    if (amount < 1 || !(amount < terms.Gankin))
        throw EEventError("ボーナス返済分 '" + input.amount + "' は 1 以上、借入金額未満でなければなりません");
    if (input.month < 1 || input.month > 12)
        throw EEventError("ボーナス月 " + std::to_string(input.month) + " は 1 から 12 の月ではありません");
    const auto [a, b] = BonusMonths(input.month);
    const BonusRows rows = CountBonusRows(terms.SyokaiNen, terms.SyokaiTsuki, terms.Kaisuu, a, b);
    if (rows.count == 0)
        throw EEventError("ボーナス月 " + std::to_string(a) + " 月・" + std::to_string(b) + " 月に当たる返済回がありません");
    return {static_cast<double>(amount), {a, b}, rows.count, rows.first};
}

}  // namespace

// The input is taken by value, so the caller keeps its own events while the copy loses the
// refinances.
ScenarioInput WithoutRefinances(ScenarioInput input)
{
    std::erase_if(input.events, [](const EventInput& event) { return event.kind == ScheduleEvent::Kind::Refinance; });
    return input;
}

std::string StressName(std::int32_t year, std::int32_t month) { return "金利上昇の比較 " + DateText({year, month}); }

std::pair<std::int32_t, std::int32_t> BonusMonths(std::int32_t month)
{
    // Month 8 gives 2 and so the pair 2 and 8; months 6 and 12 both give 6 and 12.
    const std::int32_t a = month > 6 ? month - 6 : month;
    return {a, a + 6};
}

ScheduleStepper MakeScenario(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& input)
{
    if (input.bonus) {
        if (terms.KubunKaisuu != 12)
            throw EEventError("ボーナス併用払いは毎月返済でのみ指定できます");
        if (!input.events.empty() || input.stressRise)
            throw EEventError("ボーナス併用払いと繰上返済・金利変更は同時に指定できません");
        if (input.fiveYearRule)
            throw EEventError("ボーナス併用払いと5年ルール・125%ルールは同時に指定できません");
        const BonusPlan plan = ReadBonus(*input.bonus, terms);
        if (method == RepaymentMethod::EqualPrincipal)
            return WithBonus<EqualPrincipalStepper>(terms, plan);
        return WithBonus<LevelPaymentStepper>(terms, plan);
    }
    ScenarioEvents events = ReadEvents(input.events, terms);
    if (const auto& stress = input.stressRise) {
        const auto row = RowOfDate(terms, stress->year, stress->month);
        if (!row)
            throw EEventError(StressName(stress->year, stress->month) + ": この年月の返済はありません");
        RatePath rise;
        // NextEventOf settles a tie within a row by the lower order, so the count of given events
        // places the rise behind them.
        rise.order = input.events.size();
        rise.date = {stress->year, stress->month};
        rise.firstRow = *row;
        rise.changes = 1;
        rise.step = stress->rise;
        rise.stress = true;
        events.paths.push_back(std::move(rise));
    }
    if (!input.fiveYearRule)
        return MakeStepper(method, terms, std::move(events));
    if (method == RepaymentMethod::EqualPrincipal)
        throw EEventError("5年ルール・125%ルールは元利均等返済でのみ指定できます");
    return LevelWithRules(terms, std::move(events));
}

}  // namespace hensai
