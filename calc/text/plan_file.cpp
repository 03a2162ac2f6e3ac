/*
 * Turns plans into text and back: a [name] line opens each plan, and key=value lines fill it. The
 * writer and the reader share the tables that pair an option with a member, and the words for
 * modes, homes and grades, so the two directions stay in step. The value parsers return nothing
 * for malformed input, and ReadPlans turns that into an EPlanError with the line's number. Amounts
 * and rates stay text here; only dates and months are converted to numbers.
 */
#include "calc/text/plan_file.h"

#include <algorithm>

#include "calc/terms/parse.h"

namespace hensai {

namespace {

// ParseEventValue compares with these same words, so a changed word changes both writing and
// reading, and plans saved earlier with the old word are then refused.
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

// The month is not padded: 2006/8, not 2006/08.
std::string DateValue(const EventInput& event)
{
    return std::to_string(event.year) + "/" + std::to_string(event.month);
}

const char* KindValue(HomeKind kind)
{
    return kind == HomeKind::New ? "new" : kind == HomeKind::Resale ? "resale" : "existing";
}

// ParseHomeValue finds a grade by comparing with these words, so each grade needs a word of its
// own.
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
    // Pointers to members let one table serve both PlanText and ReadPlans: an option added here is
    // written and read without further code.
    return {{"principal", &LoanInputs::Gankin},        {"rate", &LoanInputs::Riritsu},
            {"payments", &LoanInputs::Kaisuu},         {"borrow-year", &LoanInputs::KariireNen},
            {"borrow-month", &LoanInputs::KariireTsuki}, {"borrow-day", &LoanInputs::KariireHi},
            {"first-year", &LoanInputs::SyokaiNen},    {"first-month", &LoanInputs::SyokaiTsuki},
            {"first-day", &LoanInputs::SyokaiHi}};
}

// Works like TermKeys, except that PlanText leaves out empty figures and that reading any of these
// keys gives the plan a deduction.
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

}  // namespace

// The line number counts from 1 and includes blank and comment lines, so it matches what an editor
// shows.
EPlanError::EPlanError(std::size_t line, const std::string& why)
    : Error("比較案のファイルの " + std::to_string(line) + " 行目: " + why)
{
}

// Two plans are equal when they would be written alike. What PlanText leaves out, such as the mode
// of a rate change, makes no difference, and a new member counts only once PlanText writes it.
bool Plan::operator==(const Plan& other) const { return PlanText({*this}) == PlanText({other}); }

// Reads YEAR/MONTH:TEXT, with an optional :MODE for a prepayment. "2006/8:1000000:reduce" gives
// 2006, 8 and the text "1000000:reduce", from which the suffix is then cut, leaving "1000000" and
// Reduce. Neither the month's range nor the text as a number is checked here.
std::optional<EventInput> ParseEventValue(ScheduleEvent::Kind kind, std::string_view value)
{
    const std::size_t slash = value.find('/');
    const std::size_t colon = value.find(':');
    // A slash after the colon must be refused before the month is cut out, since colon - slash - 1
    // would wrap around as an unsigned length.
    if (slash == std::string_view::npos || colon == std::string_view::npos || slash > colon)
        return std::nullopt;
    EventInput event{kind, 0, 0, std::string(value.substr(colon + 1))};
    try {
        event.year = ParseInteger(std::string(value.substr(0, slash)));
        event.month = ParseInteger(std::string(value.substr(slash + 1, colon - slash - 1)));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    if (kind == ScheduleEvent::Kind::Prepayment) {
        // At most one suffix is cut, so "1000000:reduce:keep" keeps a colon and is refused below.
        // With no suffix the mode stays at its default.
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

// Reads YEAR/MONTH:RATE, then optionally the rows, the costs and "loan" or "cash".
// "2010/8:1.5::300000:loan" gives the rate 1.5, empty rows, costs of 300000 and costsAdded set.
std::optional<EventInput> ParseRefinanceValue(std::string_view value)
{
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    // The ":0" is a filler that lets the event parser read the date; the kind and the text it
    // leaves are replaced below.
    auto event = ParseEventValue(ScheduleEvent::Kind::RateChange, std::string(value.substr(0, colon)) + ":0");
    if (!event)
        return std::nullopt;
    event->kind = ScheduleEvent::Kind::Refinance;
    std::vector<std::string> fields;
    std::string_view rest = value.substr(colon + 1);
    // The last field is the one with no colon after it, so the exit test comes after the field is
    // added. fields therefore has at least one entry, and two colons in a row give an empty one.
    for (std::size_t at = rest.find(':');; at = rest.find(':')) {
        fields.emplace_back(rest.substr(0, at));
        if (at == std::string_view::npos)
            break;
        rest = rest.substr(at + 1);
    }
    if (fields.size() > 4 || fields[0].empty())
        return std::nullopt;
    event->text = fields[0];
    event->rows = fields.size() > 1 ? fields[1] : "";
    event->costs = fields.size() > 2 ? fields[2] : "";
    // An empty fourth field means the same as "cash": costsAdded keeps its default.
    if (fields.size() > 3) {
        if (fields[3] == "loan")
            event->costsAdded = true;
        else if (!fields[3].empty() && fields[3] != "cash")
            return std::nullopt;
    }
    return event;
}

// Splits at the last colon, so "200000:6" gives the amount "200000" and month 6. The amount is not
// checked, but a month outside 1 to 12 is refused.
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
    if (month < 1 || month > 12)
        return std::nullopt;
    return BonusInput{std::string(value.substr(0, colon)), month};
}

// Both halves must match a known word exactly, as in "new:zeh"; a missing colon or an empty half
// gives nothing.
std::optional<std::pair<HomeKind, EnergyGrade>> ParseHomeValue(std::string_view value)
{
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::optional<HomeKind> kind;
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

std::string PlanText(const std::vector<Plan>& plans)
{
    std::string text = "# hensai plans: hensai-cli --plan FILE reads them\n";
    for (const Plan& plan : plans) {
        text += "\n[" + plan.name + "]\n";
        // The parentheses make "=" + value a string first; key + "=" would try to add two
        // pointers, which does not compile.
        const auto line = [&](const char* key, const std::string& value) { text += key + ("=" + value) + "\n"; };
        line("method", plan.method == RepaymentMethod::LevelPayment ? "level" : "equal");
        for (const auto& [key, field] : TermKeys())
            line(key, plan.inputs.*field);
        line("interval", plan.inputs.Kubun == RepaymentInterval::TwiceYearly ? "twice-yearly" : "monthly");
        for (const EventInput& event : plan.scenario.events) {
            switch (event.kind) {
            case ScheduleEvent::Kind::Prepayment:
                // The mode is written even when it is the default, so reading back does not depend
                // on what the default is.
                line("prepay", DateValue(event) + ":" + event.text + ":" + ModeValue(event.mode));
                break;
            case ScheduleEvent::Kind::Refinance:
                // Empty rows and costs keep their colons, as in "2010/8:1.5:::cash", because the
                // reader tells the fields apart by position.
                line("refinance", DateValue(event) + ":" + event.text + ":" + event.rows + ":" + event.costs + ":" +
                                      (event.costsAdded ? "loan" : "cash"));
                break;
            default:
                line("rate-change", DateValue(event) + ":" + event.text);
                break;
            }
        }
        if (plan.scenario.bonus)
            line("bonus", plan.scenario.bonus->amount + ":" + std::to_string(plan.scenario.bonus->month));
        // Written only when set; a plan without the line reads back with the default.
        if (plan.scenario.fiveYearRule)
            line("five-year-rule", "yes");
        if (const auto& deduction = plan.deduction) {
            line("deduction", std::string(KindValue(deduction->kind)) + ":" + GradeValue(deduction->grade));
            if (deduction->family)
                line("family", "yes");
            for (const auto& [key, field] : DeductionKeys())
                if (!((*deduction).*field).empty())
                    line(key, (*deduction).*field);
        }
    }
    return text;
}

// Reads the text line by line into the plan opened last. A repeated option replaces the earlier
// value, while prepay, rate-change and refinance lines add up in file order. The first bad line
// throws, so the caller gets either all the plans or none.
std::vector<Plan> ReadPlans(std::string_view text)
{
    std::vector<Plan> plans;
    std::size_t number = 0;
    // What the deduction's figures say before "deduction=" names the home.
    const auto plan = [&]() -> Plan& {
        // Lines before the first [name] go to a plan called "A", so a file with no section lines
        // is read as one plan.
        if (plans.empty())
            plans.push_back(Plan{"A"});
        return plans.back();
    };
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line end. Without this test, npos + 1 would wrap to 0 and the
        // same text would be read forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lets files with CR LF line ends be read like those with LF alone.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with('#'))
            continue;
        if (line.starts_with('[') && line.ends_with(']')) {
            plans.push_back(Plan{std::string(line.substr(1, line.size() - 2))});
            continue;
        }
        // Only the first "=" separates, so a value may contain others.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw EPlanError(number, "'オプション=値' ではありません");
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        Plan& current = plan();
        // Throws and never returns, which is why the code after a failed check may use the parsed
        // value without testing it again.
        const auto refuse = [&] { throw EPlanError(number, std::string(key) + " の値 '" + value + "' が読めません"); };
        // The deduction is created by whichever of its lines comes first, so their order in the
        // file is free.
        const auto deduction = [&]() -> DeductionInput& {
            if (!current.deduction)
                current.deduction = DeductionInput{};
            return *current.deduction;
        };
        bool known = false;
        for (const auto& [name, field] : TermKeys()) {
            if (key == name) {
                current.inputs.*field = value;
                known = true;
            }
        }
        for (const auto& [name, field] : DeductionKeys()) {
            if (key == name) {
                deduction().*field = value;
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
        } else if (key == "prepay" || key == "rate-change" || key == "refinance") {
            const auto event =
                key == "refinance"
                    ? ParseRefinanceValue(value)
                    : ParseEventValue(key == "prepay" ? ScheduleEvent::Kind::Prepayment : ScheduleEvent::Kind::RateChange,
                                      value);
            if (!event)
                refuse();
            current.scenario.events.push_back(*event);
        } else if (key == "bonus") {
            current.scenario.bonus = ParseBonusValue(value);
            if (!current.scenario.bonus)
                refuse();
        } else if (key == "five-year-rule" || key == "family") {
            // Only the chosen side of the conditional below is evaluated: "family=no" still
            // creates a deduction, while "five-year-rule=no" does not.
            if (value != "yes" && value != "no")
                refuse();
            (key == "family" ? deduction().family : current.scenario.fiveYearRule) = value == "yes";
        } else if (key == "deduction") {
            const auto home = ParseHomeValue(value);
            if (!home)
                refuse();
            deduction().kind = home->first;
            deduction().grade = home->second;
        } else {
            // An unknown key is an error rather than skipped, so a misspelt option cannot silently
            // drop out of a plan.
            throw EPlanError(number, "'" + std::string(key) + "' は hensai-cli のオプションではありません");
        }
    }
    return plans;
}

}  // namespace hensai
