#include "calc/schedule/events.h"

#include <algorithm>
#include <limits>

#include "calc/number/errors.h"
#include "calc/number/extended.h"
#include "calc/terms/parse.h"

namespace hensai {

namespace {

// The step (row number less one) of a date, by the rule of the date step:
// the months run into a cycle of a year (monthly) or of two months (twice a
// year) after a first stretch that depends on the first month alone.
std::optional<std::int64_t> StepOfDate(std::int64_t y0, std::int64_t m0, bool twiceYearly, std::int64_t Y,
                                       std::int64_t M)
{
    if (!twiceYearly) {
        // m0, m0 + 1, … up to 12 in the first year; from the next on 1 to 12.
        const std::int64_t toTwelve = m0 < 12 ? 12 - m0 : 0;
        if (Y == y0 && M >= m0 && M - m0 <= toTwelve)
            return M - m0;
        if (Y > y0 && M >= 1 && M <= 12)
            return toTwelve + 1 + (Y - y0 - 1) * 12 + (M - 1);
        return std::nullopt;
    }
    // First down by six a year from 7 or more, or up by six within the year
    // from below 7, until the months alternate between a and a + 6 (1 ≤ a ≤ 6).
    std::int64_t cycleStep;
    std::int64_t cycleYear;
    std::int64_t a;
    if (m0 >= 7) {
        const std::int64_t steps = (m0 - 6 + 5) / 6;
        const std::int64_t s = Y - y0;
        if (s >= 0 && s < steps && M == m0 - 6 * s)
            return s;
        cycleStep = steps;
        cycleYear = y0 + steps;
        a = m0 - 6 * steps;
    } else {
        const std::int64_t steps = (7 - m0 + 5) / 6;
        if (Y == y0 && M >= m0 && (M - m0) % 6 == 0 && (M - m0) / 6 <= steps)
            return (M - m0) / 6;
        cycleStep = steps + 1;
        cycleYear = y0 + 1;
        a = m0 + 6 * steps - 6;
    }
    if (Y < cycleYear || (M != a && M != a + 6))
        return std::nullopt;
    return cycleStep + 2 * (Y - cycleYear) + (M == a ? 0 : 1);
}

}  // namespace

std::string DateText(YearMonth date) { return std::to_string(date.year) + "/" + std::to_string(date.month); }

std::string EventName(ScheduleEvent::Kind kind, std::int32_t year, std::int32_t month)
{
    const char* const name = kind == ScheduleEvent::Kind::Prepayment  ? "繰上返済 "
                             : kind == ScheduleEvent::Kind::Refinance ? "借り換え "
                             : kind == ScheduleEvent::Kind::RatePath  ? "金利上昇 "
                                                                      : "金利変更 ";
    return name + DateText({year, month});
}

std::optional<std::int64_t> RowOfDate(const LoanTerms& terms, std::int64_t year, std::int64_t month)
{
    const auto step = StepOfDate(terms.SyokaiNen, terms.SyokaiTsuki, terms.KubunKaisuu == 2, year, month);
    if (!step || *step + 1 > terms.Kaisuu)
        return std::nullopt;
    return *step + 1;
}

YearMonth DateOfRow(const LoanTerms& terms, std::int64_t row)
{
    const std::int64_t y0 = terms.SyokaiNen;
    const std::int64_t m0 = terms.SyokaiTsuki;
    const std::int64_t s = row - 1;
    const auto date = [](std::int64_t year, std::int64_t month) {
        return YearMonth{static_cast<std::int32_t>(year), static_cast<std::int32_t>(month)};
    };
    if (terms.KubunKaisuu != 2) {
        // m0, m0 + 1, … up to 12 in the first year; from the next on 1 to 12.
        const std::int64_t toTwelve = m0 < 12 ? 12 - m0 : 0;
        if (s <= toTwelve)
            return date(y0, m0 + s);
        const std::int64_t t = s - toTwelve - 1;
        return date(y0 + 1 + t / 12, t % 12 + 1);
    }
    if (m0 >= 7) {
        // Down by six a year until a month a of 1 to 6, then a and a + 6 in turn.
        const std::int64_t steps = (m0 - 6 + 5) / 6;
        if (s < steps)
            return date(y0 + s, m0 - 6 * s);
        const std::int64_t d = s - steps;
        return date(y0 + steps + d / 2, m0 - 6 * steps + 6 * (d % 2));
    }
    // Up by six within the year until a month b of 7 to 12, then b − 6 of the
    // next year and b in turn.
    const std::int64_t steps = (7 - m0 + 5) / 6;
    if (s < steps)
        return date(y0, m0 + 6 * s);
    const std::int64_t d = s - steps;
    const std::int64_t b = m0 + 6 * steps;
    return date(y0 + (d + 1) / 2, d % 2 == 0 ? b : b - 6);
}

std::optional<std::int64_t> FirstRowOfYear(const LoanTerms& terms, std::int64_t year)
{
    const std::int64_t y0 = terms.SyokaiNen;
    const std::int64_t m0 = terms.SyokaiTsuki;
    const bool twiceYearly = terms.KubunKaisuu == 2;
    if (year == y0)
        return 1;
    // After the first year a row falls in 1 to 12, or while twice-yearly
    // months above 12 come down by six a year, in m0 less six a year.
    std::optional<std::int64_t> first;
    const auto consider = [&](std::int64_t month) {
        if (const auto step = StepOfDate(y0, m0, twiceYearly, year, month); step && (!first || *step + 1 < *first))
            first = *step + 1;
    };
    for (std::int64_t month = 1; month <= 12; ++month)
        consider(month);
    if (twiceYearly && year > y0 && year - y0 < (1LL << 40))
        consider(m0 - 6 * (year - y0));
    return first;
}

namespace {

std::int32_t IntegerOf(const std::string& name, const std::string& text, const char* what)
{
    try {
        return ParseInteger(text);
    } catch (const EConvertError&) {
        throw EConvertError(name + " の" + what + " '" + text + "' は整数ではありません");
    }
}

RateDecimal RateOf(const std::string& name, const std::string& text, const char* what)
{
    try {
        return ParseRateDecimal(text);
    } catch (const EConvertError&) {
        throw EConvertError(name + " の" + what + " '" + text + "' は浮動小数点数ではありません");
    }
}

// A rise path's texts: the step, the interval, the count and the limit.
RatePath ReadPath(const EventInput& input, const std::string& name, const LoanTerms& terms)
{
    RatePath path;
    path.date = {input.year, input.month};
    path.step = RateOf(name, input.text, "上昇幅");
    if (path.step.IsZero())
        throw EEventError(name + " の上昇幅が 0 です");
    path.monthsApart = IntegerOf(name, input.every, "間隔");
    if (path.monthsApart < 1 || path.monthsApart % terms.KubunTsuki != 0)
        throw EEventError(name + " の間隔 " + std::to_string(path.monthsApart) + " か月は " +
                          (terms.KubunTsuki == 1 ? "1 か月以上ではありません" : "6 か月以上の 6 の倍数ではありません"));
    path.changes = IntegerOf(name, input.count, "回数");
    if (path.changes < 1)
        throw EEventError(name + " の回数 " + std::to_string(path.changes) + " は 1 回以上ではありません");
    if (!input.limit.empty())
        path.limit = RateOf(name, input.limit, path.step.negative ? "下限" : "上限");
    return path;
}

// The path's rows: its first date's, then each change's on the calendar,
// up to the plain schedule's last row (or the last year a date can have).
void PlacePath(RatePath& path, std::int64_t firstRow, const LoanTerms& terms)
{
    path.firstRow = firstRow;
    const std::int64_t count = path.changes;
    path.changes = 1;
    const std::int64_t base = std::int64_t{path.date.year} * 12 + (path.date.month - 1);
    const std::int64_t lastMonth = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 12 + 11;
    if (count == 1 || base + path.monthsApart > lastMonth)
        return;
    const YearMonth second = path.DateOf(1);
    const auto secondRow = RowOfDate(terms, second.year, second.month);
    if (!secondRow)
        return;
    path.secondRow = *secondRow;
    path.rowsApart = path.monthsApart / terms.KubunTsuki;
    const std::int64_t byRows = 1 + (terms.Kaisuu - *secondRow) / path.rowsApart;
    const std::int64_t byYears = (lastMonth - base) / path.monthsApart;
    path.changes = 1 + std::min({count - 1, byRows, byYears});
}

}  // namespace

ScenarioEvents ReadEvents(const std::vector<EventInput>& inputs, const LoanTerms& terms)
{
    ScenarioEvents read;
    std::vector<ScheduleEvent>& events = read.events;
    events.reserve(inputs.size());
    for (std::size_t order = 0; order < inputs.size(); ++order) {
        const EventInput& input = inputs[order];
        const std::string name = EventName(input.kind, input.year, input.month);
        if (input.kind == ScheduleEvent::Kind::RatePath) {
            RatePath path = ReadPath(input, name, terms);
            path.number = static_cast<std::int32_t>(read.paths.size() + 1);
            path.order = order;
            if (path.limit)
                path.limitRate = KeptRate(*path.limit, read.wideRates);
            read.paths.push_back(std::move(path));
            continue;
        }
        ScheduleEvent event{input.kind, {input.year, input.month}, 0, 0, input.mode, {}, 0};
        event.order = order;
        if (input.kind == ScheduleEvent::Kind::Prepayment) {
            std::int32_t amount = 0;
            try {
                amount = ParseInteger(input.text);
            } catch (const EConvertError&) {
                throw EConvertError(name + " の金額 '" + input.text + "' は整数ではありません");
            }
            if (amount < 1)
                throw EEventError(name + " の金額 " + std::to_string(amount) + " は 1 円以上ではありません");
            event.amount = amount;
        } else {
            try {
                event.percent = ParseReal(input.text);
            } catch (const EConvertError&) {
                throw EConvertError(name + " の利率 '" + input.text + "' は浮動小数点数ではありません");
            }
            // Stored as rates only when the change applies: a skipped one never is.
            event.rateText = input.text;
            event.decimal = KeptRate(ParseRateDecimal(input.text), read.wideRates);
        }
        if (input.kind == ScheduleEvent::Kind::Refinance) {
            if (!input.rows.empty()) {
                event.rows = IntegerOf(name, input.rows, "返済回数");
                if (event.rows < 1)
                    throw EEventError(name + " の返済回数 " + std::to_string(event.rows) + " は 1 回以上ではありません");
            }
            if (!input.costs.empty()) {
                event.costs = IntegerOf(name, input.costs, "諸費用");
                if (event.costs < 0)
                    throw EEventError(name + " の諸費用 " + std::to_string(static_cast<std::int64_t>(event.costs)) +
                                      " は 0 円以上ではありません");
            }
            event.costsAdded = input.costsAdded;
        }
        events.push_back(std::move(event));
    }
    // The dates, in the order given.
    std::size_t nextPath = 0;
    auto event = events.begin();
    for (const EventInput& input : inputs) {
        const auto row = RowOfDate(terms, input.year, input.month);
        if (!row)
            throw EEventError(EventName(input.kind, input.year, input.month) + ": この年月の返済はありません");
        if (input.kind == ScheduleEvent::Kind::RatePath) {
            PlacePath(read.paths[nextPath++], *row, terms);
            continue;
        }
        event->afterRow = *row;
        // Row numbers stay within 32 bits.
        if (event->kind == ScheduleEvent::Kind::Refinance &&
            event->rows > std::numeric_limits<std::int32_t>::max() - *row)
            throw EEventError(EventName(event->kind, event->date.year, event->date.month) + " の返済回数 " +
                              std::to_string(event->rows) + " は " +
                              std::to_string(std::numeric_limits<std::int32_t>::max() - *row) + " 回を超えます");
        ++event;
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScheduleEvent& a, const ScheduleEvent& b) { return a.afterRow < b.afterRow; });
    return read;
}

}  // namespace hensai
