// The page's engine: calc in WebAssembly, run in the page's worker. A plan
// comes in as options and their values, one call each, and is read by the
// plan file's reader, so no value can stand for another option; the listing
// is worked out a few chunks at a time between the worker's messages, kept
// as checkpoints as the window keeps it, and any line is made again when
// the page shows it. Everything the page shows is calc's own text: the lines
// as hensai-cli prints them, the summary and the yearly table as it writes
// them, the plans side by side. Answers go back as JSON.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/events.h"
#include "calc/schedule/rate_rise.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/solve.h"
#include "calc/terms/parse.h"
#include "calc/text/comparison_text.h"
#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/listing.h"
#include "calc/text/listing_text.h"
#include "calc/text/plan_file.h"
#include "calc/text/rate_rise_text.h"
#include "calc/text/report.h"
#include "calc/text/summary_text.h"
#include "calc/text/yearly_text.h"
#include "calc/views/chart_samples.h"
#include "calc/views/computed_listing.h"
#include "calc/views/plan_outcome.h"
#include "calc/views/summary_work.h"
#include "calc/views/yearly_lines.h"

using namespace hensai;

namespace {

const Separators kSeparators{',', '.'};
constexpr int kMostPlans = 4;  // 案 A to D

// A refusal of what the page gave, with the box (or the part of the form)
// it is about.
struct Refusal {
    std::string box;
    std::string message;
    std::size_t option = 0;  // among the options given, the one refused
    bool unreadable = false;  // the box's text is not one a box takes: the page says what it should look like
};

// A plan worked out: the listing and what it was made from.
struct Worked {
    Plan plan;
    LoanTerms terms;
    ScenarioInput scenario;
    std::optional<ScheduleStepper> stepper;
    std::optional<DeductionPlan> deduction;
    BorrowerFigures borrower;  // the costs at borrowing and the birth
    std::shared_ptr<ComputedListing> listing;
    bool rulesLeftOut = false;  // the 5-year rules asked for with equal principal
};

struct Session {
    Worked worked;
    BudgetInput budget;  // an income makes 概要 show the burden ratio
    // 概要's comparisons, from the listing's completion on; stopped before
    // they start once the plan has changed.
    std::optional<SummaryWork> summary;
    bool comparisonsStopped = false;
    std::optional<ListingText> download;
    std::optional<YearlyText> yearlyDownload;
};

std::vector<std::pair<std::string, std::string>> options;  // the plan being given
std::unique_ptr<Session> session = std::make_unique<Session>();
// 比較's plans, and why one could not be worked out.
std::array<std::optional<Worked>, kMostPlans> plans;
std::array<std::string, kMostPlans> planFailures;
// What a plan came to once complete, and its refinance's break-even
// against the 案 A it is found against, a few stretches at a time: each
// worked out once.
struct Compared {
    std::optional<PlanOutcome> outcome;
    std::shared_ptr<const ComputedListing> breakEvenAgainst;
    std::optional<RefinanceBreakEven> breakEven;
    std::exception_ptr breakEvenError;
};
std::array<Compared, kMostPlans> compared;
std::string answer;  // what the last call returns, valid until the next

const char* Answer(std::string text)
{
    answer = std::move(text);
    return answer.c_str();
}

// `more`: further members, each with the comma before it.
std::string RefusalJson(const Refusal& refusal, const std::string& more = "")
{
    return "{\"ok\":false,\"box\":" + JsonString(refusal.box) + ",\"message\":" + JsonString(refusal.message) +
           ",\"unreadable\":" + (refusal.unreadable ? "true" : "false") + more + "}";
}

std::string Message(const Error& error) { return WithFullStop(error.what()); }

// The page's method: 1 equal principal, 2 level.
RepaymentMethod MethodOf(int method) { return method == 2 ? RepaymentMethod::LevelPayment : RepaymentMethod::EqualPrincipal; }

// Said of an equal-principal plan asking for the 5-year rules, which it goes without.
constexpr const char* kRulesLeftOut = "5年ルール・125%ルールは元利均等返済にのみ適用されます (この元金均等返済には適用していません)";

// The box an option's value stands in: the events' values in their list.
std::string BoxOfOption(const std::string& key)
{
    if (key == "prepay" || key == "rate-change" || key == "refinance" || key == "rate-path")
        return "events";
    if (key == "deduction" || key == "family")
        return "deduction-kind";
    if (key == "bonus")
        return "bonus-amount";
    if (key == "birth")
        return "birth-year";
    if (key == "method" || key == "interval")
        return "terms";
    return key;
}

bool HoldsControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A text the page gives beside the plan: `length` bytes, any of them.
std::string Text(const char* text, int length) { return {text, static_cast<std::size_t>(length)}; }

// What can be paid, its four boxes' texts as the page gives them.
BudgetInput BudgetOf(const char* budget, int budgetLength, const char* income, int incomeLength, const char* burden,
                     int burdenLength, const char* otherRepayments, int otherRepaymentsLength)
{
    return {Text(budget, budgetLength), Text(income, incomeLength), Text(burden, burdenLength),
            Text(otherRepayments, otherRepaymentsLength)};
}

// The first of the texts given beside the plan, by their boxes, that holds
// a control character, refused as an option's value is.
std::optional<Refusal> ControlCharacter(std::initializer_list<std::pair<const char*, const std::string&>> texts)
{
    for (const auto& [box, text] : texts)
        if (HoldsControl(text))
            return Refusal{box, std::string(box) + " の値に制御文字があります."};
    return std::nullopt;
}

// What can be paid as its four boxes hold it, or its refusal.
std::optional<Refusal> ControlCharacter(const BudgetInput& budget)
{
    return ControlCharacter({{"budget", budget.budget},
                             {"income", budget.income},
                             {"burden", budget.burden},
                             {"other-repayments", budget.otherRepayments}});
}

// The options given, read as a plan file's lines by its reader: a section
// of one plan, an option a line. A value with a control character is
// refused first, a line's end or a NUL being no part of a box's text, so no
// value can stand for another line; a refusal names the option, not a line.
// The first `count` of them, or all.
std::optional<Refusal> ReadOptions(Plan& plan, std::size_t count = options.size())
{
    std::string text = "[A]\n";
    for (std::size_t i = 0; i < count; ++i) {
        const auto& [key, value] = options[i];
        if (HoldsControl(value))
            return Refusal{BoxOfOption(key), key + " の値に制御文字があります.", i, true};
        text += key + "=" + value + "\n";
    }
    try {
        plan = ReadPlans(text).front();
    } catch (const EPlanError& error) {
        const std::size_t i = error.Line() >= 2 ? error.Line() - 2 : 0;
        return Refusal{i < options.size() ? BoxOfOption(options[i].first) : "terms", WithFullStop(error.Why()), i};
    }
    return std::nullopt;
}

// The box a conversion error of the terms is about: the first, in the order
// the terms are read, whose text does not read.
std::string BoxOf(const LoanInputs& inputs)
{
    const std::pair<const char*, const std::string*> integers[] = {
        {"payments", &inputs.Kaisuu},        {"borrow-year", &inputs.KariireNen}, {"borrow-month", &inputs.KariireTsuki},
        {"borrow-day", &inputs.KariireHi},   {"first-year", &inputs.SyokaiNen},   {"first-month", &inputs.SyokaiTsuki},
        {"first-day", &inputs.SyokaiHi}};
    try {
        ParseInteger(inputs.Gankin);
    } catch (const Error&) {
        return "principal";
    }
    try {
        ParseReal(inputs.Riritsu);
    } catch (const Error&) {
        return "rate";
    }
    for (const auto& [name, text] : integers) {
        try {
            ParseInteger(*text);
        } catch (const Error&) {
            return name;
        }
    }
    return "rate";  // the rate's overflow
}

// Of `boxes`, each a name and its box, the box of the name `message` starts with; null for none.
template <std::size_t N>
const char* BoxNamed(std::string_view message, const std::pair<const char*, const char*> (&boxes)[N])
{
    for (const auto& [name, box] : boxes)
        if (message.starts_with(name))
            return box;
    return nullptr;
}

// The box of the deduction a refusal is about: the figure its message names
// ("住宅ローン控除の取得対価 -1 は …", "住宅ローン控除: 入居年 2040 は表 …"),
// else the kind and grade the table has no row for.
std::string DeductionBox(const std::string& message)
{
    const std::pair<const char*, const char*> figures[] = {
        {"入居年", "move-in"},           {"取得対価", "price"},        {"控除限度額", "deduction-cap"},
        {"控除期間", "deduction-years"}, {"控除率", "deduction-rate"}, {"所得税額", "income-tax"},
        {"課税総所得金額等", "taxable-income"}};
    for (const std::string_view prefix : {"住宅ローン控除の", "住宅ローン控除: "})
        if (message.starts_with(prefix))
            if (const char* box = BoxNamed(std::string_view(message).substr(prefix.size()), figures))
                return box;
    return "deduction-kind";
}

// The box of the costs or the birth a refusal is about, by the name its
// message starts with; the principal with the costs added beyond a box is
// about the first cost added to the loan.
std::string CostsBox(const std::string& message, const CostsInput& costs)
{
    const std::pair<const char*, const char*> boxes[] = {{"事務手数料", "fee"},      {"保証料", "guarantee"},
                                                         {"その他の諸費用", "other-costs"}, {"生年月", "birth-year"},
                                                         {"生年", "birth-year"},     {"生月", "birth-month"}};
    if (const char* box = BoxNamed(message, boxes))
        return box;
    const std::pair<const CostInput*, const char*> added[] = {
        {&costs.fee, "fee"}, {&costs.guarantee, "guarantee"}, {&costs.other, "other-costs"}};
    for (const auto& [cost, box] : added)
        if (cost->added && !cost->amount.empty())
            return box;
    return "costs";
}

// The box of what can be paid a refusal is about, by the name its message
// starts with; the questions' own refusals are theirs.
std::string BudgetBox(const std::string& message)
{
    const std::pair<const char*, const char*> boxes[] = {
        {"毎月の返済額", "budget"}, {"年収", "income"}, {"返済負担率", "burden"}, {"他の借入", "other-repayments"}};
    const char* box = BoxNamed(message, boxes);
    return box != nullptr ? box : "solve";
}

// Reads `plan` with its method as a press does: everything a schedule
// works out before its first row, each refusal with its box.
std::optional<Refusal> Prepare(Worked& worked, Plan plan)
{
    worked = Worked{};
    worked.plan = std::move(plan);
    try {
        ReadInput(worked.plan.inputs, worked.terms);
    } catch (const Error& error) {
        return Refusal{BoxOf(worked.plan.inputs), Message(error), 0, true};
    }
    // Costs added to the loan enlarge the principal everything is worked out on.
    try {
        worked.borrower = ReadBorrower(worked.plan.costs, worked.plan.birth, worked.plan.inputs, worked.terms);
    } catch (const Error& error) {
        return Refusal{CostsBox(error.what(), worked.plan.costs), Message(error)};
    }
    worked.scenario = worked.plan.scenario;
    const bool level = worked.plan.method == RepaymentMethod::LevelPayment;
    // The rules are for level payments: an equal-principal press leaves them out, and says so.
    worked.rulesLeftOut = worked.scenario.fiveYearRule && !level;
    worked.scenario.fiveYearRule = worked.scenario.fiveYearRule && level;
    if (worked.scenario.bonus) {
        try {
            ParseInteger(worked.scenario.bonus->amount);  // the bonus's other refusals name it
        } catch (const Error& error) {
            return Refusal{"bonus-amount", Message(error), 0, true};
        }
    }
    try {
        worked.stepper = MakeScenario(worked.plan.method, worked.terms, worked.scenario);
    } catch (const EZeroDivide& error) {
        if (worked.terms.Kaisuu == 0)
            return Refusal{"payments", Message(error)};
        if (level && worked.terms.Riritsu == 0)
            return Refusal{"rate", "元利均等返済では利率を 0 より大きくしてください: " + Message(error)};
        return Refusal{"terms", Message(error)};
    } catch (const Error& error) {
        // The events' and the bonus's own refusals; what else fails here is
        // the terms' arithmetic, shown under the buttons.
        const std::string message = error.what();
        const bool aboutEvents = dynamic_cast<const EEventError*>(&error) || dynamic_cast<const EConvertError*>(&error);
        return Refusal{message.starts_with("ボーナス") ? "bonus-amount" : aboutEvents ? "events" : "terms", Message(error)};
    }
    if (worked.plan.deduction) {
        try {
            worked.deduction = ReadDeduction(*worked.plan.deduction, worked.terms, ParseInteger(worked.plan.inputs.KariireNen));
        } catch (const Error& error) {
            return Refusal{DeductionBox(error.what()), Message(error)};
        }
    }
    return std::nullopt;
}

// The same, and the listing started.
std::optional<Refusal> Start(Worked& worked, Plan plan)
{
    if (auto refusal = Prepare(worked, std::move(plan)))
        return refusal;
    worked.listing = std::make_shared<ComputedListing>(*worked.stepper, kSeparators, worked.deduction, worked.borrower);
    return std::nullopt;
}

std::string Outcome(const ComputedListing& listing)
{
    switch (listing.GetOutcome()) {
    case ComputedListing::Outcome::Running:
        return "running";
    case ComputedListing::Outcome::Completed:
        return "completed";
    case ComputedListing::Outcome::Stopped:
        return "stopped";
    case ComputedListing::Outcome::Failed:
        break;
    }
    return "failed";
}

// The message of the error that ended a listing, none while it has not.
std::string WhatEnded(const ComputedListing& listing)
{
    if (!listing.Error())
        return {};
    try {
        std::rethrow_exception(listing.Error());
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::string ErrorOf(const ComputedListing& listing)
{
    const std::string what = WhatEnded(listing);
    return what.empty() ? what : WithFullStop(what);
}

std::string Padded(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A row's cells, whose text joined is its line as hensai-cli prints it.
std::string RowCells(const ListingRow& row)
{
    std::string cells = "[" + JsonString(Padded(std::to_string(row.number), 3)) + "," +
                        JsonString(" (" + Padded(std::to_string(row.year), 4) + "/" + Padded(std::to_string(row.month), 2) + ")");
    const double amounts[] = {row.payment, row.interest, row.principal, row.total, row.balance};
    const std::size_t widths[] = {10, 10, 10, 12, 12};
    for (int i = 0; i < 5; ++i)
        cells += "," + JsonString(Cp932ToUtf8(Padded(FormatAmount(amounts[i], kSeparators), widths[i])));
    return cells + "]";
}

// A yearly line's cells, whose text joined is the line: each figure (or
// heading) with the spaces before it. No figure has a space of its own, and
// a wide one widens its column rather than touch the one before.
std::string YearlyCells(std::string_view cp932)
{
    std::string json = "[";
    for (std::size_t at = 0; at < cp932.size();) {
        const std::size_t word = cp932.find_first_not_of(' ', at);
        const std::size_t end = std::min(cp932.find(' ', word), cp932.size());
        json += (at ? "," : "") + JsonString(Cp932ToUtf8(cp932.substr(at, end - at)));
        at = end;
    }
    return json + "]";
}

std::string Array(const std::vector<std::string>& items)
{
    std::string json = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        json += (i ? "," : "") + items[i];
    return json + "]";
}

std::string Strings(const std::vector<std::string>& texts)
{
    std::vector<std::string> quoted;
    for (const std::string& text : texts)
        quoted.push_back(JsonString(text));
    return Array(quoted);
}

std::string EffectsJson(const std::vector<Effect>& effects)
{
    std::vector<std::string> items;
    for (const Effect& effect : effects)
        items.push_back("{\"heading\":" + JsonString(effect.heading) + ",\"value\":" + JsonString(effect.value) +
                        ",\"unit\":" + JsonString(effect.unit) + "}");
    return Array(items);
}

// The plan's options; with `given`, only those named among the first
// `given` options given.
std::string OptionsJson(const Plan& plan, std::optional<std::size_t> given = std::nullopt)
{
    std::vector<std::string> items;
    for (const auto& option : PlanOptions(plan)) {
        const auto named = [&](const auto& one) { return one.first == option.first; };
        if (!given || std::any_of(options.begin(), options.begin() + static_cast<std::ptrdiff_t>(*given), named))
            items.push_back("[" + JsonString(option.first) + "," + JsonString(option.second) + "]");
    }
    return Array(items);
}

std::string BalanceJson(const ComputedListing& listing, std::int64_t count)
{
    std::vector<std::string> points;
    if (listing.RowsDone() > 0)
        for (const BalancePoint& point : SampleBalance(listing, count))
            points.push_back("[" + std::to_string(point.row) + "," + PlainAmount(point.balance) + "]");
    return Array(points);
}

bool Completed(const std::optional<Worked>& worked)
{
    return worked && worked->listing && worked->listing->GetOutcome() == ComputedListing::Outcome::Completed;
}

const PlanOutcome* OutcomeOfPlan(int slot)
{
    if (!Completed(plans[slot]))
        return nullptr;
    if (!compared[slot].outcome)
        compared[slot].outcome = OutcomeOf(plans[slot]->listing);
    return &*compared[slot].outcome;
}

// Whether a plan's refinance is set against 案 A: both complete.
bool BreakEvenWanted(int slot)
{
    return slot > 0 && Completed(plans[slot]) && Completed(plans[0]) &&
           plans[slot]->listing->SummarySoFar().firstRefinanceRow;
}

// A plan's refinance against 案 A: being found, or found; raises what
// ended the search.
BreakEvenAgainstFirst BreakEvenOf(int slot)
{
    if (!BreakEvenWanted(slot))
        return {};
    const Compared& plan = compared[slot];
    if (plan.breakEvenAgainst != plans[0]->listing)
        return {BreakEvenAgainstFirst::Stage::Finding, std::nullopt};
    if (plan.breakEvenError)
        std::rethrow_exception(plan.breakEvenError);
    if (!plan.breakEven->Done())
        return {BreakEvenAgainstFirst::Stage::Finding, std::nullopt};
    return {BreakEvenAgainstFirst::Stage::Found, plan.breakEven->Comparison().breakEven};
}

// Whether a plan's break-even is still to be found against today's 案 A.
bool BreakEvenPending(int slot)
{
    const Compared& plan = compared[slot];
    return BreakEvenWanted(slot) && (plan.breakEvenAgainst != plans[0]->listing ||
                                     (!plan.breakEvenError && !plan.breakEven->Done()));
}

}  // namespace

extern "C" {

// The plan being given: cleared, then an option and its value (`length`
// bytes, any of them) a call.
EMSCRIPTEN_KEEPALIVE void hw_options_clear() { options.clear(); }

EMSCRIPTEN_KEEPALIVE void hw_option(const char* key, const char* value, int length)
{
    options.emplace_back(key, std::string(value, static_cast<std::size_t>(length)));
}

// Whether the options read, and what they hold that no loan has: a warning
// for each such box; and those given as the reader read them (what reads
// before a refusal), for the form to show what a press will take.
EMSCRIPTEN_KEEPALIVE const char* hw_read()
{
    Plan plan;
    if (const auto refusal = ReadOptions(plan)) {
        Plan before;
        const bool read = !ReadOptions(before, refusal->option);
        return Answer(RefusalJson(*refusal, ",\"options\":" + (read ? OptionsJson(before, refusal->option) : "[]")));
    }
    std::vector<std::string> warnings;
    const auto warn = [&](const char* box, const std::string& text) {
        warnings.push_back("[" + JsonString(box) + "," + JsonString(text) + "]");
    };
    const auto integer = [](const std::string& text) -> std::optional<std::int32_t> {
        try {
            return ParseInteger(text);
        } catch (const Error&) {
            return std::nullopt;
        }
    };
    const LoanInputs& inputs = plan.inputs;
    if (const auto principal = integer(inputs.Gankin); principal && *principal <= 0)
        warn("principal", "借入金額が 0 円以下です");
    try {
        if (ParseReal(inputs.Riritsu) < 0)
            warn("rate", "利率が負です");
    } catch (const Error&) {
    }
    if (const auto payments = integer(inputs.Kaisuu); payments && *payments < 0)
        warn("payments", "返済回数が負です");
    const std::pair<const char*, const std::string*> months[] = {{"borrow-month", &inputs.KariireTsuki},
                                                                 {"first-month", &inputs.SyokaiTsuki}};
    for (const auto& [box, text] : months)
        if (const auto month = integer(*text); month && (*month < 1 || *month > 12))
            warn(box, "月は 1〜12 です");
    const std::pair<const char*, const std::string*> days[] = {{"borrow-day", &inputs.KariireHi},
                                                               {"first-day", &inputs.SyokaiHi}};
    for (const auto& [box, text] : days)
        if (const auto day = integer(*text); day && (*day < 1 || *day > 31))
            warn(box, "日は 1〜31 です");
    return Answer("{\"ok\":true,\"warnings\":" + Array(warnings) + ",\"options\":" + OptionsJson(plan, options.size()) +
                  "}");
}

// Whether the plan given would start with `method`, as a press would: its
// refusal, or none. Nothing pressed is touched.
EMSCRIPTEN_KEEPALIVE const char* hw_try(int method)
{
    Plan plan;
    if (const auto refusal = ReadOptions(plan))
        return Answer(RefusalJson(*refusal));
    plan.method = MethodOf(method);
    Worked tried;
    if (const auto refusal = Start(tried, std::move(plan)))
        return Answer(RefusalJson(*refusal));
    return Answer("{\"ok\":true}");
}

// Starts the listing of the plan given with `method` (1 equal principal, 2
// level), what can be paid for 概要 beside it, each text `…Length` bytes;
// what fails before the first row is refused with the box it concerns.
EMSCRIPTEN_KEEPALIVE const char* hw_press(int method, const char* budget, int budgetLength, const char* income,
                                          int incomeLength, const char* burden, int burdenLength,
                                          const char* otherRepayments, int otherRepaymentsLength)
{
    session = std::make_unique<Session>();
    const BudgetInput given =
        BudgetOf(budget, budgetLength, income, incomeLength, burden, burdenLength, otherRepayments, otherRepaymentsLength);
    Plan plan;
    if (const auto refusal = ReadOptions(plan))
        return Answer(RefusalJson(*refusal));
    if (const auto refusal = ControlCharacter(given))
        return Answer(RefusalJson(*refusal));
    // With an income 概要 has the burden ratio: figures that do not read refuse the press.
    if (!given.income.empty()) {
        try {
            ReadBudgetFigures(given);
        } catch (const Error& error) {
            return Answer(RefusalJson({BudgetBox(error.what()), Message(error)}));
        }
    }
    session->budget = given;
    plan.method = MethodOf(method);
    if (const auto refusal = Start(session->worked, std::move(plan))) {
        session = std::make_unique<Session>();
        return Answer(RefusalJson(*refusal));
    }
    return Answer("{\"ok\":true,\"rows\":" + std::to_string(RowCount(*session->worked.stepper)) +
                  ",\"note\":" + JsonString(session->worked.rulesLeftOut ? kRulesLeftOut : "") + "}");
}

// Whether a row of the plan last pressed carries `date` ("Y/M", `length`
// bytes): 金利上昇 keeps a date typed for it only then.
EMSCRIPTEN_KEEPALIVE int hw_stress_date_kept(const char* date, int length)
{
    const std::optional<StressInput> typed = ParseStressValue(Text(date, length));
    return session && session->worked.stepper && typed && RowOfDate(session->worked.terms, typed->year, typed->month);
}

// 借入可能額 (`question` 1) or 返済期間 (2) for the plan given and what can
// be paid (each text `…Length` bytes): {"ok":true,"text":…,"answer":{…}}
// as hensai-cli --solve writes them, or a refusal with the box it concerns.
EMSCRIPTEN_KEEPALIVE const char* hw_solve(int question, const char* budget, int budgetLength, const char* income,
                                          int incomeLength, const char* burden, int burdenLength,
                                          const char* otherRepayments, int otherRepaymentsLength, const char* step)
{
    const BudgetInput given =
        BudgetOf(budget, budgetLength, income, incomeLength, burden, burdenLength, otherRepayments, otherRepaymentsLength);
    Plan plan;
    LoanTerms terms;
    if (const auto refusal = ReadOptions(plan))
        return Answer(RefusalJson(*refusal));
    if (const auto refusal = ControlCharacter(given))
        return Answer(RefusalJson(*refusal));
    try {
        ReadInput(plan.inputs, terms);
    } catch (const Error& error) {
        return Answer(RefusalJson({BoxOf(plan.inputs), Message(error), 0, true}));
    }
    try {
        CheckSolvable(RepaymentMethod::LevelPayment, terms, plan.scenario);
        const Budget read = ReadBudget(given);
        const bool principal = question == 1;
        const std::string text = SolveReport(principal, step, terms, read, ListingFormat::TextUtf8, kSeparators);
        std::string json = SolveReport(principal, step, terms, read, ListingFormat::JsonLines, kSeparators);
        while (!json.empty() && json.back() == '\n')
            json.pop_back();
        return Answer("{\"ok\":true,\"text\":" + JsonString(text) + ",\"answer\":" + json + "}");
    } catch (const Error& error) {
        return Answer(RefusalJson({BudgetBox(error.what()), Message(error)}));
    }
}

// 金利上昇: the plan given with `method`, its rises after the payment of a
// date and the fixed rate to compare (`stress` and `fixed` as hensai-cli's
// --stress and --fixed take them, `…Length` bytes each; `fixed` empty for
// none), every schedule worked out here at once: the table as hensai-cli
// writes it (text and JSON Lines), its cells, each row's total in words, the
// break-even sentence and each row's payments for a chart; or a refusal
// with the box it concerns.
EMSCRIPTEN_KEEPALIVE const char* hw_stress(int method, const char* stress, int stressLength, const char* fixed,
                                           int fixedLength)
{
    const std::string rises = Text(stress, stressLength);
    const std::string fixedRate = Text(fixed, fixedLength);
    Plan plan;
    if (const auto refusal = ReadOptions(plan))
        return Answer(RefusalJson(*refusal));
    if (const auto refusal = ControlCharacter({{"stress", rises}, {"fixed", fixedRate}}))
        return Answer(RefusalJson(*refusal));
    plan.method = MethodOf(method);
    Worked worked;
    if (const auto refusal = Prepare(worked, std::move(plan)))
        return Answer(RefusalJson(*refusal));
    std::optional<StressInput> input = ParseStressValue(rises);
    if (!input)
        return Answer(RefusalJson({"stress", "stress の値 '" + rises + "' が読めません. Y/M[:D1,D2,…] です."}));
    if (!fixedRate.empty())
        input->fixed = fixedRate;
    std::optional<StressTable> table;
    try {
        StressWork work;
        work.paymentSamples = 200;
        table = StressTableOf(worked.plan.method, worked.terms, worked.scenario, *input, work);
    } catch (const Error& error) {
        const bool aboutFixed = std::string_view(error.what()).starts_with("固定金利");
        return Answer(RefusalJson({aboutFixed ? "fixed" : "stress", Message(error)}));
    }
    std::vector<std::string> cells;
    for (const std::vector<std::string>& line : StressCells(*table, kSeparators))
        cells.push_back(Strings(line));
    std::vector<std::string> words;
    std::vector<std::string> lines;
    for (std::size_t row = 0; row < table->rows.size(); ++row) {
        words.push_back(JsonString(TotalRiseInWords(*table, row, kSeparators)));
        const StressRow& shown = table->rows[row];
        if (shown.error || shown.skipped)
            continue;
        std::vector<std::string> points;
        for (const StressRow::Payment& payment : shown.payments)
            points.push_back("[" + std::to_string(payment.row) + "," + PlainAmount(payment.payment) + "]");
        lines.push_back("{\"row\":" + std::to_string(row) + ",\"name\":" + JsonString(StressRowName(*table, row)) +
                        ",\"points\":" + Array(points) + "}");
    }
    return Answer("{\"ok\":true,\"text\":" + JsonString(StressText(*table, ListingFormat::TextUtf8, kSeparators)) +
                  ",\"jsonl\":" + JsonString(StressText(*table, ListingFormat::JsonLines, kSeparators)) +
                  ",\"heading\":" + JsonString(StressHeading(*table)) + ",\"cells\":" + Array(cells) +
                  ",\"words\":" + Array(words) + ",\"sentence\":" +
                  JsonString(table->breakEven ? BreakEvenSentence(*table, kSeparators) : "") + ",\"total\":" +
                  JsonString(table->breakEven ? BreakEvenTotal(*table, kSeparators) : "") +
                  ",\"lines\":" + Array(lines) + "}");
}

// Works out `chunks` more chunks of rows; where the listing stands.
EMSCRIPTEN_KEEPALIVE const char* hw_compute(int chunks)
{
    if (!session->worked.listing)
        return Answer("{}");
    const Worked& worked = session->worked;
    ComputedListing& listing = *worked.listing;
    listing.ComputeMore(chunks);
    std::optional<SummaryWork>& summary = session->summary;
    if (!summary && listing.GetOutcome() == ComputedListing::Outcome::Completed) {
        summary.emplace(worked.plan.method, worked.terms, worked.scenario, worked.listing, session->budget);
        if (session->comparisonsStopped)
            summary->Stop();
    }
    const bool comparing = summary && summary->GetOutcome() == ComputedListing::Outcome::Running;
    return Answer("{\"rows\":" + std::to_string(listing.RowsDone()) + ",\"lines\":" +
                  std::to_string(listing.LineCount()) + ",\"outcome\":\"" + Outcome(listing) +
                  "\",\"error\":" + JsonString(ErrorOf(listing)) + ",\"comparing\":" + (comparing ? "true" : "false") +
                  "}");
}

// Works out `chunks` more chunks of 概要's comparisons; whether any is left.
EMSCRIPTEN_KEEPALIVE int hw_compute_summary(int chunks)
{
    return session->summary && !session->summary->ComputeMore(chunks) ? 1 : 0;
}

// 中止: the listing and 概要's comparisons.
EMSCRIPTEN_KEEPALIVE void hw_stop()
{
    if (session->worked.listing)
        session->worked.listing->StopComputing();
    if (session->summary)
        session->summary->Stop();
}

// The plan has changed since the press: 概要's comparisons stop, or never start.
EMSCRIPTEN_KEEPALIVE void hw_stop_comparisons()
{
    session->comparisonsStopped = true;
    if (session->summary)
        session->summary->Stop();
}

// Lines first .. first + count - 1 of the listing (0 the header): a row as
// its cells, whose text joined is its line as hensai-cli prints it; an
// event's line or the unpaid interest's as its text.
EMSCRIPTEN_KEEPALIVE const char* hw_lines(double first, int count)
{
    if (!session->worked.listing)
        return Answer("[]");
    const ComputedListing& listing = *session->worked.listing;
    auto line = static_cast<std::int64_t>(first);
    std::vector<std::string> items;
    if (line == 0 && count > 0) {
        items.push_back(R"json({"header":[" 回"," (  年/月)","    返済額","    利息分","    元金分","    返済総額","        残額"]})json");
        ++line;
        --count;
    }
    // A row's line starts with its number; the others with "    *".
    std::vector<std::pair<std::size_t, std::int64_t>> rows;  // item, row number
    if (count > 0) {
        listing.ForEachLine(line, count, [&](std::string_view cp932) {
            const std::string text = Cp932ToUtf8(cp932);
            if (!text.starts_with("    *"))
                rows.emplace_back(items.size(), std::stoll(text));
            items.push_back("{\"text\":" + JsonString(text) + "}");
        });
    }
    if (!rows.empty()) {
        std::size_t next = 0;
        listing.ForEachRow(rows.front().second, rows.back().second - rows.front().second + 1,
                           [&](const ListingRow& row) {
                               if (next < rows.size() && rows[next].second == row.number)
                                   items[rows[next++].first] = "{\"cells\":" + RowCells(row) + "}";
                           });
    }
    return Answer(Array(items));
}

// Lines first .. last of the listing as a spreadsheet pastes them: the
// CSV's heading and records, tab-separated, a line each.
EMSCRIPTEN_KEEPALIVE const char* hw_records(double first, double last)
{
    if (!session->worked.listing)
        return Answer("");
    const ComputedListing& listing = *session->worked.listing;
    std::string records;
    const auto add = [&](std::string_view record) {
        records += Cp932ToUtf8(record);
        records += '\n';
    };
    listing.ForEachRecord(0, 1, add);
    const auto from = std::max<std::int64_t>(1, static_cast<std::int64_t>(first));
    const auto to = static_cast<std::int64_t>(last);
    if (to >= from)
        listing.ForEachRecord(from, to - from + 1, add);
    // Fields hold no comma, tab or quote: the CSV's commas become tabs.
    std::replace(records.begin(), records.end(), ',', '\t');
    return Answer(records);
}

// 概要: the summary as hensai-cli --summary writes it (the plan's, complete;
// the figures so far while it is being worked out, then with how far its
// comparisons have come), as text and as its headings and values, and the
// answer a borrower reads first.
EMSCRIPTEN_KEEPALIVE const char* hw_summary()
{
    const Worked& worked = session->worked;
    if (!worked.listing)
        return Answer("{\"text\":\"\",\"cells\":[],\"headline\":[]}");
    const ComputedListing& listing = *worked.listing;
    const ScheduleSummary shown = listing.SummarySoFar();
    const SummaryWork* work = session->summary ? &*session->summary : nullptr;
    const auto outcome = work != nullptr ? work->GetOutcome() : ComputedListing::Outcome::Running;
    const bool complete = outcome == ComputedListing::Outcome::Completed || outcome == ComputedListing::Outcome::Failed;
    std::string text;
    try {
        text = work != nullptr ? work->Shown()
                               : SummaryText(shown, nullptr, worked.terms.KubunTsuki, ListingFormat::TextUtf8, kSeparators)
                                     .Shown(kSkippedShown, kSeparators);
    } catch (const Error& error) {
        text = Message(error) + "\n";
    }
    std::vector<std::string> cells;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const auto [heading, value] = SummaryCells(std::string_view(text).substr(at, end - at));
        cells.push_back("[" + JsonString(heading) + "," + JsonString(value) + "]");
        at = end == std::string::npos ? text.size() : end + 1;
    }
    const ScheduleSummary* plain = work != nullptr && complete ? work->Plain() : nullptr;
    const std::string headline = EffectsJson(Headline(shown, plain, worked.terms.KubunTsuki, kSeparators));
    // While the listing is complete: whether its comparisons are being worked out, or were stopped.
    const char* comparisons = work == nullptr || complete                 ? ""
                              : outcome == ComputedListing::Outcome::Stopped ? "stopped"
                                                                             : "running";
    return Answer("{\"text\":" + JsonString(text) + ",\"cells\":" + Array(cells) + ",\"headline\":" + headline +
                  ",\"complete\":" + (complete ? "true" : "false") + ",\"comparisons\":\"" + comparisons + "\"}");
}

// Lines first .. first + count - 1 of the yearly table (0 its heading) as
// their text and cells, and how many it has.
EMSCRIPTEN_KEEPALIVE const char* hw_yearly(double first, int count)
{
    if (!session->worked.listing)
        return Answer("{\"count\":0,\"lines\":[]}");
    const YearlyLines years(session->worked.listing);
    std::vector<std::string> lines;
    years.ForEachLine(static_cast<std::int64_t>(first), count, [&](std::string_view cp932) {
        lines.push_back("{\"text\":" + JsonString(Cp932ToUtf8(cp932)) + ",\"cells\":" + YearlyCells(cp932) + "}");
    });
    return Answer("{\"count\":" + std::to_string(years.LineCount()) + ",\"lines\":" + Array(lines) + "}");
}

// What the chart draws: the balance sampled, the years' interest and
// principal, and the balances of 比較's plans.
EMSCRIPTEN_KEEPALIVE const char* hw_chart()
{
    std::string chart = "{\"balance\":";
    std::vector<std::string> years;
    if (session->worked.listing && session->worked.listing->RowsDone() > 0) {
        chart += BalanceJson(*session->worked.listing, 200);
        for (const YearRecord& year : SampleYears(YearlyLines(session->worked.listing), 60))
            years.push_back("[" + std::to_string(year.year) + "," + PlainAmount(year.interest) + "," +
                            PlainAmount(year.principal) + "," + PlainAmount(year.prepaid) + "]");
    } else {
        chart += "[]";
    }
    std::vector<std::string> kept;
    for (int slot = 0; slot < kMostPlans; ++slot)
        if (plans[slot] && plans[slot]->listing && plans[slot]->listing->RowsDone() > 0)
            kept.push_back("{\"slot\":" + std::to_string(slot) + ",\"balance\":" + BalanceJson(*plans[slot]->listing, 100) + "}");
    return Answer(chart + ",\"years\":" + Array(years) + ",\"plans\":" + Array(kept) + "}");
}

// A download: the listing (0 text in code page 932 with CR LF, as the
// window saves it; 1 CSV; 2 JSON Lines) or the yearly table as CSV (3), of
// the rows done; then its bytes a piece at a time.
EMSCRIPTEN_KEEPALIVE int hw_download_start(int kind)
{
    const Worked& worked = session->worked;
    if (!worked.listing)
        return 0;
    session->download.reset();
    session->yearlyDownload.reset();
    const ListingFormat formats[] = {ListingFormat::TextCp932, ListingFormat::Csv, ListingFormat::JsonLines};
    if (kind == 3)
        session->yearlyDownload.emplace(*worked.stepper, worked.listing->RowsToWrite(), ListingFormat::Csv, kSeparators,
                                       worked.deduction, worked.borrower.birth);
    else
        session->download.emplace(worked.listing->Text(formats[kind]));
    return 1;
}

std::size_t pieceLength = 0;

EMSCRIPTEN_KEEPALIVE const char* hw_download_next()
{
    try {
        const std::string_view piece = session->download ? session->download->Next() : session->yearlyDownload->Next();
        answer.assign(piece);
    } catch (const Error&) {
        answer.clear();  // a failed listing: the rows before the failure are all there is
    }
    pieceLength = answer.size();
    return answer.data();
}

EMSCRIPTEN_KEEPALIVE int hw_download_length() { return static_cast<int>(pieceLength); }

// 比較: the plan given, with `method`, kept as plan `slot` (0 for 案 A) and
// worked out; what keeps it from starting stands in its column.
EMSCRIPTEN_KEEPALIVE const char* hw_keep(int slot, int method)
{
    Plan plan;
    if (const auto refusal = ReadOptions(plan))
        return Answer(RefusalJson(*refusal));
    plan.name = std::string(1, static_cast<char>('A' + slot));
    plan.method = MethodOf(method);
    plans[slot].emplace();
    compared[slot] = {};
    const auto refusal = Start(*plans[slot], std::move(plan));
    planFailures[slot] = refusal ? refusal->message : "";
    return Answer("{\"ok\":true}");
}

EMSCRIPTEN_KEEPALIVE void hw_remove(int slot)
{
    plans[slot].reset();
    planFailures[slot].clear();
    compared[slot] = {};
}

// A plan file's plans in place of those kept (the first four), or why it
// does not read.
EMSCRIPTEN_KEEPALIVE const char* hw_open_plans(const char* text, int length)
{
    std::vector<Plan> read;
    try {
        read = ReadPlans(std::string_view(text, static_cast<std::size_t>(length)), kMostPlans);
    } catch (const Error& error) {
        return Answer(RefusalJson({"plans", Message(error)}));
    }
    if (read.empty())
        return Answer(RefusalJson({"plans", "このファイルに案がありません."}));
    for (int slot = 0; slot < kMostPlans; ++slot) {
        hw_remove(slot);
        if (slot < static_cast<int>(read.size())) {
            Plan plan = read[static_cast<std::size_t>(slot)];
            plans[slot].emplace();
            const auto refusal = Start(*plans[slot], std::move(plan));
            planFailures[slot] = refusal ? refusal->message : "";
        }
    }
    return Answer("{\"ok\":true,\"plans\":" + std::to_string(read.size()) + "}");
}

// Works out `chunks` more chunks of the first plan still running (1), or
// then stretches of the first break-even still being found (2); 0 once
// there is none.
EMSCRIPTEN_KEEPALIVE int hw_compute_plans(int chunks)
{
    for (auto& worked : plans) {
        if (worked && worked->listing && worked->listing->GetOutcome() == ComputedListing::Outcome::Running) {
            worked->listing->ComputeMore(chunks);
            return 1;
        }
    }
    for (int slot = 1; slot < kMostPlans; ++slot) {
        if (!BreakEvenPending(slot))
            continue;
        Compared& plan = compared[slot];
        // Kept for the column to show, as a listing keeps its error.
        try {
            if (plan.breakEvenAgainst != plans[0]->listing) {
                plan.breakEvenAgainst = plans[0]->listing;
                plan.breakEvenError = nullptr;
                plan.breakEven.emplace(FindBreakEven(*plans[slot]->listing, *plans[0]->listing));
            }
            plan.breakEven->CompareMore(chunks);
        } catch (...) {
            plan.breakEvenError = std::current_exception();
        }
        return 2;
    }
    return 0;
}

// The plans side by side: the rows' headings, and for each place its name,
// its options, its state, and its figures (against 案 A's once worked out),
// each a value, its difference from 案 A's and its warning, the last 状態.
EMSCRIPTEN_KEEPALIVE const char* hw_comparison()
{
    std::vector<std::string> columns;
    for (int slot = 0; slot < kMostPlans; ++slot) {
        const auto& worked = plans[slot];
        if (!worked) {
            columns.push_back("null");
            continue;
        }
        std::string column = "{\"options\":" + OptionsJson(worked->plan);
        std::vector<ComparedFigure> figures;
        if (!worked->listing) {
            column += ",\"state\":\"failed\"";
            figures = UnfinishedColumn(UnfinishedState(nullptr, planFailures[slot]));
        } else {
            const ComputedListing& listing = *worked->listing;
            column += ",\"state\":\"" + Outcome(listing) + "\"";
            try {
                if (const PlanOutcome* outcome = OutcomeOfPlan(slot))
                    figures = ComparisonColumn(*outcome, slot > 0 ? OutcomeOfPlan(0) : nullptr, BreakEvenOf(slot),
                                               kSeparators);
                else
                    figures = UnfinishedColumn(UnfinishedState(&listing, WhatEnded(listing)));
            } catch (const Error& error) {
                figures = UnfinishedColumn(UnfinishedState(nullptr, Message(error)));
            }
            if (worked->rulesLeftOut)
                figures.back().warning = kRulesLeftOut;
        }
        std::vector<std::string> cells;
        for (const ComparedFigure& figure : figures)
            cells.push_back("[" + JsonString(figure.value) + "," + JsonString(figure.difference) + "," +
                            JsonString(figure.warning) + "]");
        columns.push_back(column + ",\"figures\":" + Array(cells) + "}");
    }
    return Answer("{\"headings\":" + Strings(ComparisonHeadings()) + ",\"plans\":" + Array(columns) + "}");
}

// The plans kept, as a plan file.
EMSCRIPTEN_KEEPALIVE const char* hw_plan_file()
{
    std::vector<Plan> kept;
    for (const auto& worked : plans)
        if (worked)
            kept.push_back(worked->plan);
    return Answer(PlanText(kept));
}

}  // extern "C"
