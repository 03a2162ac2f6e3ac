/*
 * Turns plans into "option=value" lines and such lines back into plans. The writing side has one
 * walk, ForEachLine, which PlanText, PlanOptions and PlanFileText share; Plan's equality compares
 * PlanText's output, so a field added to the walk also joins the comparison. PlanFileText tries
 * the values with ReadsBack before it hands the plans to PlanText. On the reading side
 * ReadPlanFile loads a bounded number of bytes, and ReadPlans cuts them up with Lines and gives
 * the structured values to the Parse functions. Those answer a malformed value with nullopt, which
 * ReadPlans turns into an EPlanError carrying the line number.
 */
#include "calc/text/plan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "calc/terms/loan_terms.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"

namespace hensai {

namespace {

// The words here are also the suffixes ParseEventValue looks for, so both directions change
// together. Shorten leaves the switch and shares the final return, which gives the function a
// result for every value.
const char* ModeValue(PrepaymentMode mode)
{
    switch (mode) {
    case PrepaymentMode::Reduce:
        return "reduce";
    case PrepaymentMode::Keep:
        return "keep";
    case PrepaymentMode::Shorten:
        break;
    }
    return "shorten";
}

// The month is not padded: April 2030 comes out as 2030/4.
std::string DateValue(const EventInput& event)
{
    return std::to_string(event.year) + "/" + std::to_string(event.month);
}

// A rate change comes out of the default branch. The keys must stay those ReadPlans compares
// against, or a written event would be refused as an unknown option.
const char* EventKey(ScheduleEvent::Kind kind)
{
    switch (kind) {
    case ScheduleEvent::Kind::Prepayment:
        return "prepay";
    case ScheduleEvent::Kind::Refinance:
        return "refinance";
    case ScheduleEvent::Kind::RatePath:
        return "rate-path";
    default:
        break;
    }
    return "rate-change";
}

// An event as its option's value: what ParseEventValue, ParseRefinanceValue and ParseRatePathValue read.
std::string EventValue(const EventInput& event)
{
    switch (event.kind) {
    case ScheduleEvent::Kind::Prepayment:
        // The mode is written even when it is the usual one. An amount text of "1000:keep" with
        // mode Shorten becomes "1000:keep:shorten"; the parser strips one suffix, finds a colon
        // left and refuses it, so ReadsBack notices.
        return DateValue(event) + ":" + event.text + ":" + ModeValue(event.mode);
    case ScheduleEvent::Kind::Refinance:
        // Empty fields keep their colons so that the later ones stay in place: rate "1.2" alone
        // gives "2030/4:1.2:::cash", which splits into the four fields "1.2", "", "" and "cash".
        return DateValue(event) + ":" + event.text + ":" + event.rows + ":" + event.costs + ":" +
               (event.costsAdded ? "loan" : "cash");
    // The limit is the last field, so an empty one can be dropped together with its colon; the
    // reader then sees three fields and sets an empty limit.
    case ScheduleEvent::Kind::RatePath:
        return DateValue(event) + ":" + event.text + ":" + event.every + ":" + event.count +
               (event.limit.empty() ? "" : ":" + event.limit);
    default:
        break;
    }
    return DateValue(event) + ":" + event.text;
}

// The month stands last because ParseBonusValue splits at the last colon, whatever the amount text
// holds.
std::string BonusValue(const BonusInput& bonus) { return bonus.amount + ":" + std::to_string(bonus.month); }

const char* KindValue(HomeKind kind)
{
    return kind == HomeKind::New ? "new" : kind == HomeKind::Resale ? "resale" : "existing";
}

// ParseHomeValue compares its input with these words, so a changed word changes what is read as
// well as what is written.
const char* GradeValue(EnergyGrade grade)
{
    switch (grade) {
    case EnergyGrade::Certified:
        return "certified";
    case EnergyGrade::Zeh:
        return "zeh";
    case EnergyGrade::EnergySaving:
        return "energy";
    case EnergyGrade::Other:
        break;
    }
    return "other";
}

// The loan's texts by their options, in the order hensai-cli lists them.
std::vector<std::pair<const char*, std::string LoanInputs::*>> TermKeys()
{
    // Pairs each option with a pointer to its member. ForEachLine writes from this table and
    // ReadPlans assigns through it, so one new entry serves both; the order here is the order of
    // the lines written.
    return {{"principal", &LoanInputs::Gankin},        {"rate", &LoanInputs::Riritsu},
            {"payments", &LoanInputs::Kaisuu},         {"borrow-year", &LoanInputs::KariireNen},
            {"borrow-month", &LoanInputs::KariireTsuki}, {"borrow-day", &LoanInputs::KariireHi},
            {"first-year", &LoanInputs::SyokaiNen},    {"first-month", &LoanInputs::SyokaiTsuki},
            {"first-day", &LoanInputs::SyokaiHi}};
}

// These figures belong to the deduction: ReadPlans accepts them before or after "deduction=", but
// refuses a plan that has them without it.
std::vector<std::pair<const char*, std::string DeductionInput::*>> DeductionKeys()
{
    return {{"move-in", &DeductionInput::moveIn},
            {"price", &DeductionInput::price},
            {"deduction-cap", &DeductionInput::cap},
            {"deduction-years", &DeductionInput::years},
            {"deduction-rate", &DeductionInput::rate},
            {"income-tax", &DeductionInput::incomeTax},
            {"taxable-income", &DeductionInput::taxableIncome}};
}

std::vector<std::pair<const char*, CostInput CostsInput::*>> CostKeys()
{
    return {{"fee", &CostsInput::fee}, {"guarantee", &CostsInput::guarantee}, {"other-costs", &CostsInput::other}};
}

// The suffix is written for cash too, so the value does not depend on what the reader assumes when
// the suffix is absent.
std::string CostValue(const CostInput& cost) { return cost.amount + (cost.added ? ":loan" : ":cash"); }

std::string BirthValue(const BirthInput& birth) { return birth.year + "/" + birth.month; }

// A text as a message quotes it.
std::string Quoted(std::string_view text) { return "'" + Printable(text) + "'"; }

bool HoldsLineEndOrNul(std::string_view text)
{
    // The length is given because a view made from the bare literal would stop at the NUL and
    // leave it out of the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Each line of the plans, as the section's name or an option and its value.
template <typename Section, typename Line>
void ForEachLine(const std::vector<Plan>& plans, Section section, Line line)
{
    // Calls `section` once per plan, ahead of that plan's lines. The callbacks decide what happens
    // to a line; the walk decides which lines exist and in what order.
    for (const Plan& plan : plans) {
        section(plan);
        line(plan, "method", plan.method == RepaymentMethod::LevelPayment ? "level" : "equal");
        // Loan texts are written even when empty. ReadPlans starts a plan with the default rate,
        // so only an explicit "rate=" brings an empty rate back as empty.
        for (const auto& [key, field] : TermKeys())
            line(plan, key, plan.inputs.*field);
        line(plan, "interval", plan.inputs.Kubun == RepaymentInterval::TwiceYearly ? "twice-yearly" : "monthly");
        for (const EventInput& event : plan.scenario.events)
            line(plan, EventKey(event.kind), EventValue(event));
        if (plan.scenario.bonus)
            line(plan, "bonus", BonusValue(*plan.scenario.bonus));
        if (plan.scenario.fiveYearRule)
            line(plan, "five-year-rule", "yes");
        if (const auto& deduction = plan.deduction) {
            line(plan, "deduction", std::string(KindValue(deduction->kind)) + ":" + GradeValue(deduction->grade));
            if (deduction->family)
                line(plan, "family", "yes");
            for (const auto& [key, field] : DeductionKeys())
                if (!((*deduction).*field).empty())
                    line(plan, key, (*deduction).*field);
        }
        // A cost with no amount gets no line, since ParseCostValue refuses an empty amount.
        for (const auto& [key, field] : CostKeys())
            if (!(plan.costs.*field).amount.empty())
                line(plan, key, CostValue(plan.costs.*field));
        if (plan.costs.effectiveRate)
            line(plan, "effective-rate", "yes");
        if (plan.birth)
            line(plan, "birth", BirthValue(*plan.birth));
    }
}

// Whether the value of `key` reads back as the value written.
bool ReadsBack(std::string_view key, const std::string& value)
{
    // A line end would split the value over two lines when read, and ReadPlans refuses a NUL, so
    // neither can be written under any key.
    if (HoldsLineEndOrNul(value))
        return false;
    if (key == "prepay" || key == "rate-change") {
        const auto event =
            ParseEventValue(key == "prepay" ? ScheduleEvent::Kind::Prepayment : ScheduleEvent::Kind::RateChange, value);
        // Parsing and writing again must give the same text. A rate change whose text is "1:2"
        // fails already at parsing, because ParseEventValue allows no further colon.
        return event && EventValue(*event) == value;
    }
    if (key == "refinance" || key == "rate-path") {
        const auto event = key == "refinance" ? ParseRefinanceValue(value) : ParseRatePathValue(value);
        return event && EventValue(*event) == value;
    }
    if (key == "bonus") {
        const auto bonus = ParseBonusValue(value);
        return bonus && BonusValue(*bonus) == value;
    }
    if (key == "fee" || key == "guarantee" || key == "other-costs") {
        const auto cost = ParseCostValue(value);
        return cost && CostValue(*cost) == value;
    }
    if (key == "birth") {
        const auto birth = ParseBirthValue(value);
        return birth && BirthValue(*birth) == value;
    }
    // The remaining values are either fixed words from this file or texts that ReadPlans stores
    // unchanged, so the check for line ends and NUL is enough.
    return true;
}

// The file's text a line at a time: LF, CR LF and CR end a line.
class Lines {
public:
    // Keeps only a view: the text must outlive this object and the lines it hands out.
    explicit Lines(std::string_view text) : rest_(text) {}
    bool Next(std::string_view& line)
    {
        // A line end at the very end of the text starts no further line: "a\n" gives one line,
        // "a\n\n" gives "a" and an empty one.
        if (rest_.empty())
            return false;
        ++number_;
        const std::size_t end = rest_.find_first_of("\r\n");
        // With no line end left, `end` is npos and substr takes all the rest.
        line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            rest_ = {};
        } else {
            // CR LF is removed as one line end. Taken as two, it would add an empty line each time
            // and put the line numbers in messages out of step.
            const bool crLf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
            rest_.remove_prefix(end + (crLf ? 2 : 1));
        }
        return true;
    }
    // Counts from 1 and refers to the line Next gave last; it is 0 before the first call.
    std::size_t Number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

}  // namespace

// The message given to Error carries the line number in its wording, while why_ keeps the bare
// reason for callers that show the line in their own way.
EPlanError::EPlanError(std::size_t line, const std::string& why)
    : Error("比較案のファイルの " + std::to_string(line) + " 行目: " + why), line_(line), why_(why)
{
}

// Two plans are equal when they would be written alike. Differences the text does not show do not
// count, such as the `added` flag of a cost without an amount.
bool Plan::operator==(const Plan& other) const { return PlanText({*this}) == PlanText({other}); }

std::optional<EventInput> ParseEventValue(ScheduleEvent::Kind kind, std::string_view value)
{
    // The first slash must come before the first colon. In "2030/4:1000000:keep" they are at 4 and
    // 6, giving year "2030", month "4" and the text "1000000:keep".
    const std::size_t slash = value.find('/');
    const std::size_t colon = value.find(':');
    if (slash == std::string_view::npos || colon == std::string_view::npos || slash > colon)
        return std::nullopt;
    EventInput event{kind, 0, 0, std::string(value.substr(colon + 1))};
    // ParseInteger reports bad digits by raising EConvertError; callers here expect nullopt for
    // anything malformed.
    try {
        event.year = ParseInteger(std::string(value.substr(0, slash)));
        event.month = ParseInteger(std::string(value.substr(slash + 1, colon - slash - 1)));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    // At most one mode is taken off the end: "1000000:keep" becomes "1000000" with mode Keep. With
    // no suffix the event keeps the mode EventInput starts with.
    if (kind == ScheduleEvent::Kind::Prepayment) {
        for (const PrepaymentMode mode : {PrepaymentMode::Shorten, PrepaymentMode::Reduce, PrepaymentMode::Keep}) {
            const std::string suffix = std::string(":") + ModeValue(mode);
            if (event.text.ends_with(suffix)) {
                event.text.resize(event.text.size() - suffix.size());
                event.mode = mode;
                break;
            }
        }
    }
    // A third part that is no mode, or one given to a rate change: malformed.
    if (event.text.find(':') != std::string::npos)
        return std::nullopt;
    return event;
}

namespace {

// The text's parts between `parting`s: one part when it has none.
std::vector<std::string> Parts(std::string_view text, char parting)
{
    // The result has at least one part, even for an empty text, so callers may use the first one
    // unchecked. Empty parts are kept: "a::b" gives "a", "" and "b".
    std::vector<std::string> parts;
    for (std::size_t at = text.find(parting);; at = text.find(parting)) {
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text = text.substr(at + 1);
    }
}

// "Y/M:F1:F2…": an event of `kind` at the date, and the fields after it;
// none when the date does not read.
std::optional<EventInput> DatedFields(ScheduleEvent::Kind kind, std::string_view value, std::vector<std::string>& fields)
{
    // Shared by the refinance and rate-path readers. On failure `fields` stays as the caller
    // passed it, so the event must be checked before the fields are used.
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    // Borrows ParseEventValue's date reading by adding a dummy "0" as the text. That "0" stays in
    // event->text until the caller puts the real first field there.
    auto event = ParseEventValue(ScheduleEvent::Kind::RateChange, std::string(value.substr(0, colon)) + ":0");
    if (!event)
        return std::nullopt;
    event->kind = kind;
    fields = Parts(value.substr(colon + 1), ':');
    return event;
}

}  // namespace

std::optional<EventInput> ParseRefinanceValue(std::string_view value)
{
    std::vector<std::string> fields;
    auto event = DatedFields(ScheduleEvent::Kind::Refinance, value, fields);
    // The order of the tests matters: fields[0] exists only once the event has been read.
    if (!event || fields.size() > 4 || fields[0].empty())
        return std::nullopt;
    event->text = fields[0];
    event->rows = fields.size() > 1 ? fields[1] : "";
    event->costs = fields.size() > 2 ? fields[2] : "";
    if (fields.size() > 3) {
        // An empty fourth field counts as cash, like a missing one; any other word than "cash" or
        // "loan" makes the value malformed.
        if (fields[3] == "loan")
            event->costsAdded = true;
        else if (!fields[3].empty() && fields[3] != "cash")
            return std::nullopt;
    }
    return event;
}

std::optional<EventInput> ParseRatePathValue(std::string_view value)
{
    std::vector<std::string> fields;
    auto event = DatedFields(ScheduleEvent::Kind::RatePath, value, fields);
    // Only the number of fields is checked, not their contents: "2030/4:0.25:6:4" gives text
    // "0.25", every "6", count "4" and an empty limit.
    if (!event || fields.size() < 3 || fields.size() > 4)
        return std::nullopt;
    event->text = fields[0];
    event->every = fields[1];
    event->count = fields[2];
    event->limit = fields.size() > 3 ? fields[3] : "";
    return event;
}

// Asked anew on each call, so it follows the decimal separator in force. With a comma as that
// separator, "0,5;1" holds the rises "0,5" and "1".
char RiseParting() { return DecimalSeparator() == ',' ? ';' : ','; }

std::optional<StressInput> ParseStressValue(std::string_view value)
{
    // Without a colon, substr takes the whole value as the date, and the rises stay as StressInput
    // makes them.
    const std::size_t colon = value.find(':');
    const auto date = ParseEventValue(ScheduleEvent::Kind::RateChange, std::string(value.substr(0, colon)) + ":0");
    if (!date)
        return std::nullopt;
    StressInput stress;
    stress.year = date->year;
    stress.month = date->month;
    if (colon == std::string_view::npos)
        return stress;
    stress.rises = Parts(value.substr(colon + 1), RiseParting());
    // "2030/4:" splits into one empty rise and is refused, while "2030/4" without the colon is
    // accepted.
    if (std::any_of(stress.rises.begin(), stress.rises.end(), [](const std::string& rise) { return rise.empty(); }))
        return std::nullopt;
    return stress;
}

std::optional<BonusInput> ParseBonusValue(std::string_view value)
{
    // AMOUNT is read as the window reads a box; MONTH names the pair.
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::int32_t month = 0;
    try {
        month = ParseInteger(std::string(value.substr(colon + 1)));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    // The month is checked here, whereas the amount is passed on as typed, even when empty.
    if (month < 1 || month > 12)
        return std::nullopt;
    return BonusInput{std::string(value.substr(0, colon)), month};
}

std::optional<std::pair<HomeKind, EnergyGrade>> ParseHomeValue(std::string_view value)
{
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::optional<HomeKind> kind;
    // Compares with the writer's own words, exactly and with case. A new enumerator needs a place
    // in these candidate lists as well as in KindValue or GradeValue, or its written value could
    // not be read.
    for (const HomeKind candidate : {HomeKind::New, HomeKind::Resale, HomeKind::Existing})
        if (value.substr(0, colon) == KindValue(candidate))
            kind = candidate;
    std::optional<EnergyGrade> grade;
    for (const EnergyGrade candidate :
         {EnergyGrade::Certified, EnergyGrade::Zeh, EnergyGrade::EnergySaving, EnergyGrade::Other})
        if (value.substr(colon + 1) == GradeValue(candidate))
            grade = candidate;
    if (!kind || !grade)
        return std::nullopt;
    return std::pair{*kind, *grade};
}

std::optional<CostInput> ParseCostValue(std::string_view value)
{
    CostInput cost{std::string(value)};
    const std::size_t colon = value.rfind(':');
    // A colon commits the value to a suffix: "2.2%:loan" gives amount "2.2%" with `added` true,
    // while "2.2%:later" is refused rather than kept as an amount.
    if (colon != std::string_view::npos) {
        const std::string_view paid = value.substr(colon + 1);
        if (paid != "cash" && paid != "loan")
            return std::nullopt;
        cost = {std::string(value.substr(0, colon)), paid == "loan"};
    }
    // Tested after the suffix is taken off, so that ":loan" is refused as well as an empty value.
    if (cost.amount.empty())
        return std::nullopt;
    return cost;
}

std::optional<BirthInput> ParseBirthValue(std::string_view value)
{
    // Both halves stay texts and are not converted, so here only the slash is required.
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    return BirthInput{std::string(value.substr(0, slash)), std::string(value.substr(slash + 1))};
}

std::vector<std::pair<std::string, std::string>> PlanOptions(const Plan& plan)
{
    std::vector<std::pair<std::string, std::string>> options;
    // The section callback does nothing, so the plan's name is not among the options.
    ForEachLine(
        {plan}, [](const Plan&) {},
        [&](const Plan&, std::string_view key, const std::string& value) { options.emplace_back(key, value); });
    return options;
}

// Checks nothing and so refuses no plan, which equality relies on. The "#" line and the blank line
// before each section are ones ReadPlans skips.
std::string PlanText(const std::vector<Plan>& plans)
{
    std::string text = "# hensai plans: hensai-cli --plan FILE reads them\n";
    ForEachLine(
        plans, [&](const Plan& plan) { text += "\n[" + plan.name + "]\n"; },
        [&](const Plan&, std::string_view key, const std::string& value) {
            text.append(key);
            text += "=" + value + "\n";
        });
    return text;
}

std::string PlanFileText(const std::vector<Plan>& plans)
{
    // The views point into `plans`, which outlives the walk, so the names need no copies.
    std::vector<std::string_view> names;
    ForEachLine(
        plans,
        [&](const Plan& plan) {
            if (plan.name.empty() || HoldsLineEndOrNul(plan.name))
                throw EPlanError("案の名前 " + Quoted(plan.name) + " は比較案のファイルに書けません");
            if (std::find(names.begin(), names.end(), plan.name) != names.end())
                throw EPlanError("案 " + Quoted(plan.name) + " が二つあり、比較案のファイルに書けません");
            names.push_back(plan.name);
        },
        [](const Plan& plan, std::string_view key, const std::string& value) {
            if (!ReadsBack(key, value))
                throw EPlanError("案 " + Quoted(plan.name) + " の " + std::string(key) + " の値 " + Quoted(value) +
                                 " は比較案のファイルに書けません");
        });
    // Reached only when every name and value has passed, so a refused plan leaves no partial text.
    return PlanText(plans);
}

std::vector<Plan> ReadPlans(std::string_view text, std::size_t mostPlans)
{
    // Left in place, the mark would become part of the first line, and a leading "#" or "[" would
    // not be recognised.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<Plan> plans;
    std::vector<std::size_t> sectionLines;
    // Keeps sectionLines in step with plans, index for index, so that a repeated name can be
    // reported with the line of its first use.
    const auto startPlan = [&](std::string_view name, std::size_t line) {
        plans.push_back(Plan{std::string(name)});
        plans.back().inputs.Riritsu = DefaultRate();
        sectionLines.push_back(line);
    };
    // Options before any section: the one plan of a file without sections.
    std::string looseKey;
    std::size_t looseLine = 0;
    // The plan's first figure of the deduction and its line, until "deduction=" names the home.
    std::string figureKey;
    std::size_t figureLine = 0;
    bool home = false;
    // Closes the current plan, and so must run before the next one starts and again after the last
    // line. The check waits until then because "deduction=" may follow its figures; the message
    // points to the first figure.
    const auto endPlan = [&] {
        if (!figureKey.empty() && !home)
            throw EPlanError(figureLine, figureKey + " goes with deduction");
        figureKey.clear();
        home = false;
    };
    Lines lines(text);
    for (std::string_view line; lines.Next(line);) {
        const std::size_t number = lines.Number();
        // Skipped lines are still counted. Nothing is trimmed: a line of spaces is not empty and
        // is refused further down for having no "=".
        if (line.empty() || line.starts_with('#'))
            continue;
        // A lone "[" does not end with "]", so the line has at least two characters here and
        // size() - 2 cannot wrap round.
        if (line.starts_with('[') && line.ends_with(']')) {
            const std::string_view name = line.substr(1, line.size() - 2);
            if (name.empty())
                throw EPlanError(number, "案の名前がありません");
            if (name.find('\0') != std::string_view::npos)
                throw EPlanError(number, "案の名前 " + Quoted(name) + " が読めません");
            // Options ahead of the first section belong to no named plan once a section appears.
            // The error gives the line of the first such option, not that of the heading.
            if (!looseKey.empty())
                throw EPlanError(looseLine, Quoted(looseKey) + " が最初の案の見出しより前にあります");
            for (std::size_t i = 0; i < plans.size(); ++i)
                if (plans[i].name == name)
                    throw EPlanError(number, "案 " + Quoted(name) + " は " + std::to_string(sectionLines[i]) +
                                                 " 行目にもあります");
            if (plans.size() == mostPlans)
                throw EPlanError(number, std::to_string(mostPlans + 1) + " つ目の案 " + Quoted(name) +
                                             " は開けません: 比較できるのは " + std::to_string(mostPlans) + " 案までです");
            endPlan();
            startPlan(name, number);
            continue;
        }
        // Splits at the first "=", so a value may itself contain one.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw EPlanError(number, "'オプション=値' ではありません");
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        if (plans.empty()) {
            startPlan("A", number);
            looseKey = key;
            looseLine = number;
        }
        // Taken only after startPlan may have run, since adding to the vector can move the plans
        // and leave an earlier reference dangling.
        Plan& current = plans.back();
        // Does not return: the code after each call uses the parsed value without checking it
        // again.
        const auto refuse = [&] {
            throw EPlanError(number, std::string(key) + " の値 " + Quoted(value) + " が読めません");
        };
        if (value.find('\0') != std::string::npos)
            refuse();
        // Makes the deduction on first use, so its figures can be stored before the line that
        // names the home.
        const auto deduction = [&]() -> DeductionInput& {
            if (!current.deduction)
                current.deduction = DeductionInput{};
            return *current.deduction;
        };
        const auto deductionFigure = [&]() -> DeductionInput& {
            if (figureKey.empty()) {
                figureKey = key;
                figureLine = number;
            }
            return deduction();
        };
        bool known = false;
        for (const auto& [name, field] : TermKeys()) {
            if (key == name) {
                // A repeated option replaces the earlier value; only events add up.
                current.inputs.*field = value;
                known = true;
            }
        }
        for (const auto& [name, field] : DeductionKeys()) {
            if (key == name) {
                deductionFigure().*field = value;
                known = true;
            }
        }
        for (const auto& [name, field] : CostKeys()) {
            if (key == name) {
                const auto cost = ParseCostValue(value);
                if (!cost)
                    refuse();
                current.costs.*field = *cost;
                known = true;
            }
        }
        if (known)
            continue;
        if (key == "method") {
            if (value != "level" && value != "equal")
                refuse();
            current.method = value == "level" ? RepaymentMethod::LevelPayment : RepaymentMethod::EqualPrincipal;
        } else if (key == "interval") {
            if (value != "monthly" && value != "twice-yearly")
                refuse();
            current.inputs.Kubun = value == "monthly" ? RepaymentInterval::Monthly : RepaymentInterval::TwiceYearly;
        } else if (key == "prepay" || key == "rate-change" || key == "refinance" || key == "rate-path") {
            const auto event =
                key == "refinance" ? ParseRefinanceValue(value)
                : key == "rate-path"
                    ? ParseRatePathValue(value)
                    : ParseEventValue(key == "prepay" ? ScheduleEvent::Kind::Prepayment : ScheduleEvent::Kind::RateChange,
                                      value);
            if (!event)
                refuse();
            // Events are kept in the order of their lines, and ForEachLine writes them in that
            // order.
            current.scenario.events.push_back(*event);
        } else if (key == "bonus") {
            current.scenario.bonus = ParseBonusValue(value);
            if (!current.scenario.bonus)
                refuse();
        } else if (key == "five-year-rule" || key == "family" || key == "effective-rate") {
            // Only the chosen branch below is evaluated, so a deduction is made for "family"
            // alone. "family=no" counts as a deduction figure too and needs a "deduction=" line in
            // its plan.
            if (value != "yes" && value != "no")
                refuse();
            (key == "family"           ? deductionFigure().family
             : key == "effective-rate" ? current.costs.effectiveRate
                                       : current.scenario.fiveYearRule) = value == "yes";
        } else if (key == "birth") {
            current.birth = ParseBirthValue(value);
            if (!current.birth)
                refuse();
        } else if (key == "deduction") {
            const auto kindAndGrade = ParseHomeValue(value);
            if (!kindAndGrade)
                refuse();
            // Sets these two members and leaves the rest, so figures read earlier in the section
            // survive.
            deduction().kind = kindAndGrade->first;
            deduction().grade = kindAndGrade->second;
            home = true;
        } else {
            throw EPlanError(number, Quoted(key) + " は hensai-cli のオプションではありません");
        }
    }
    // No heading follows the last plan, so its deduction check has to be made here.
    endPlan();
    return plans;
}

std::vector<Plan> ReadPlanFile(const std::string& path, std::size_t mostPlans)
{
    const std::string file = "比較案のファイル " + Quoted(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        throw EPlanError(file + " を読めません");
    // Closes the descriptor on every way out, including the exceptions raised below and in
    // ReadPlans.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file examined is the one read even if
    // the path is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0)
        throw EPlanError(file + " を読めません");
    if (S_ISDIR(status.st_mode))
        throw EPlanError(file + " はフォルダで、読めません");
    if (!S_ISREG(status.st_mode))
        throw EPlanError(file + " は通常のファイルではなく、読めません");
    const auto tooLarge = [&] { return EPlanError(file + " は 1 MiB を超え、比較案のファイルではありません"); };
    // Turns a large file away by its reported size before the buffer is allocated.
    if (static_cast<std::uintmax_t>(status.st_size) > kPlanFileLimit)
        throw tooLarge();
    // A file still growing is read no further than the limit.
    std::string text(kPlanFileLimit + 1, '\0');
    std::size_t size = 0;
    // One read may return less than asked for, so reading goes on to the end of the file or a full
    // buffer. The buffer has one byte more than the limit: 1048576 bytes pass, and a 1048577th
    // shows the file is too large.
    while (size < text.size()) {
        const ssize_t read = ::read(descriptor, text.data() + size, text.size() - size);
        // A signal can interrupt a read before any data arrives; that is no failure, and the read
        // is tried again.
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw EPlanError(file + " を読めません");
        if (read == 0)
            break;
        size += static_cast<std::size_t>(read);
    }
    if (size > kPlanFileLimit)
        throw tooLarge();
    // Drops the unused tail, whose NULs would otherwise be read as part of the text.
    text.resize(size);
    std::vector<Plan> plans = ReadPlans(text, mostPlans);
    // A file of only comments and blank lines gives ReadPlans an empty result without an error;
    // the promise of at least one plan is kept here.
    if (plans.empty())
        throw EPlanError(file + " に案がありません");
    return plans;
}

}  // namespace hensai
