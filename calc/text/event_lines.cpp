#include "calc/text/event_lines.h"

#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "calc/schedule/events.h"
#include "calc/text/records.h"

namespace hensai {

namespace {

bool IsPrepayment(const EventOutcome& outcome) { return outcome.event->kind == ScheduleEvent::Kind::Prepayment; }
bool IsReview(const EventOutcome& outcome) { return outcome.event->kind == ScheduleEvent::Kind::Review; }

// Strings of JSON: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            quoted += "\\u00";
            quoted += kHex[(c >> 4) & 15];
            quoted += kHex[c & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

}  // namespace

std::string EventLine(const EventOutcome& outcome, RepaymentMethod method, const Separators& separators)
{
    const ScheduleEvent& event = *outcome.event;
    const auto amount = [&](double value) { return Cp932ToUtf8(FormatAmount(value, separators)); };
    std::string line = "    * " + DateText(event.date);
    if (IsReview(outcome))
        return Utf8ToCp932(line + " 返済額の見直し " +
                           (outcome.capped ? amount(outcome.computed) + " → " + amount(outcome.payment) + " (125%上限)"
                                           : amount(outcome.payment)));
    if (IsPrepayment(outcome))
        line += " 繰上返済 " + amount(outcome.applied ? outcome.repaid : event.amount);
    else
        line += " 金利変更 " + event.rateText + " %";
    if (!outcome.applied)
        return Utf8ToCp932(line + ": 返済が終わっているため適用しません");
    if (IsPrepayment(outcome))
        line += event.mode == PrepaymentMode::Shorten ? " (期間短縮型)" : " (返済額軽減型)";
    line += method == RepaymentMethod::LevelPayment ? ": 返済額 " : ": 元金分 ";
    line += amount(outcome.payment) + ", 最終回 " + std::to_string(outcome.last);
    if (IsPrepayment(outcome))
        line += ", 返済総額 " + amount(outcome.total) + ", 残額 " + amount(outcome.balance);
    return Utf8ToCp932(line);
}

std::string_view CsvHeaderWithKind()
{
    static const std::string header = std::string(CsvHeaderLine()) + Utf8ToCp932(",区分");
    return header;
}

std::string UnpaidLine(double unpaid, const Separators& separators)
{
    return Utf8ToCp932("    * 未払利息 ") + FormatAmount(unpaid, separators);
}

std::string_view CsvHeaderWithUnpaid()
{
    static const std::string header = std::string(CsvHeaderLine()) + Utf8ToCp932(",未払利息,区分");
    return header;
}

std::string_view CsvRowKind()
{
    static const std::string kind = Utf8ToCp932(",返済");
    return kind;
}

std::string_view CsvBonusRowKind()
{
    static const std::string kind = Utf8ToCp932(",ボーナス");
    return kind;
}

std::string EventCsvRecord(const EventOutcome& outcome, bool unpaidColumn)
{
    if (!outcome.applied)
        return {};
    const ScheduleEvent& event = *outcome.event;
    const std::string repaid = IsPrepayment(outcome) ? PlainAmount(outcome.repaid) : "";
    std::string record = std::to_string(event.afterRow) + "," + std::to_string(event.date.year) + "," +
                         std::to_string(event.date.month) + "," + repaid + ",," + repaid + ",";
    record += PlainAmount(outcome.total);
    record += ',';
    record += PlainAmount(outcome.balance);
    if (unpaidColumn) {
        record += ',';
        if (IsPrepayment(outcome) ? outcome.unpaidShown : IsReview(outcome))
            record += PlainAmount(outcome.unpaid);
    }
    record += Utf8ToCp932(IsPrepayment(outcome) ? ",繰上返済" : IsReview(outcome) ? ",返済額の見直し" : ",金利変更");
    return record;
}

std::string EventJsonRecord(const EventOutcome& outcome)
{
    const ScheduleEvent& event = *outcome.event;
    const std::string where = "\"after\":" + std::to_string(event.afterRow) +
                              ",\"year\":" + std::to_string(event.date.year) +
                              ",\"month\":" + std::to_string(event.date.month);
    if (!outcome.applied)
        return "{\"event\":\"skipped\",\"kind\":\"" +
               std::string(IsPrepayment(outcome) ? "prepayment" : "rate_change") + "\"," + where + "}";
    if (IsReview(outcome))
        return "{\"event\":\"review\"," + where + ",\"computed\":" + PlainAmount(outcome.computed) +
               ",\"cap\":" + PlainAmount(outcome.cap) + ",\"payment\":" + PlainAmount(outcome.payment) +
               ",\"capped\":" + (outcome.capped ? "true" : "false") + "}";
    if (!IsPrepayment(outcome))
        return "{\"event\":\"rate_change\"," + where + ",\"rate\":" + JsonString(event.rateText) +
               ",\"payment\":" + PlainAmount(outcome.payment) + ",\"last\":" + std::to_string(outcome.last) + "}";
    return "{\"event\":\"prepayment\"," + where + ",\"amount\":" + PlainAmount(outcome.repaid) + ",\"mode\":\"" +
           (event.mode == PrepaymentMode::Shorten ? "shorten" : "reduce") + "\",\"payment\":" +
           PlainAmount(outcome.payment) + ",\"last\":" + std::to_string(outcome.last) +
           ",\"total\":" + PlainAmount(outcome.total) + ",\"balance\":" + PlainAmount(outcome.balance) +
           (outcome.unpaidShown ? std::string(",\"unpaid\":").append(PlainAmount(outcome.unpaid)) : std::string()) + "}";
}

}  // namespace hensai
