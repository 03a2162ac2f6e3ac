/*
 * Turns the outcome of one schedule event into a line of the text listing, a CSV record or a JSON
 * object, and supplies the CSV headers and row kinds that go with them. The text line is put
 * together in UTF-8, like the literals here, and converted to code page 932 as it is returned; CSV
 * records are code page 932 too, while JSON stays UTF-8. Which words or keys appear follows from a
 * chain of tests on the event's kind and on whether it was applied, so the order of those tests
 * matters. No result carries a line end: the caller adds it.
 */
#include "calc/text/event_lines.h"

#include <algorithm>

#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "calc/schedule/events.h"
#include "calc/text/records.h"

namespace hensai {

// EventLine appends this before its conversion, so each character must exist in code page 932; one
// that doesn't makes Utf8ToCp932 throw.
const char* const kTermKeptNote =
    "5年ルールで据え置いた返済額では期間を短縮できません (利息と最終回の精算額が減ります; "
    "返済額はそのままで期間を縮めるには 期間短縮型（返済額据置） を選べます)";

// Any reason other than Ended gets the second text, so a new SkipReason needs a branch of its own
// here.
const char* SkipText(SkipReason reason)
{
    return reason == SkipReason::Ended ? "返済が終わっているため適用しません" : "次回の元金分に満たないため適用しません";
}

const char* ModeName(PrepaymentMode mode)
{
    switch (mode) {
    case PrepaymentMode::Reduce:
        return "返済額軽減型";
    case PrepaymentMode::Keep:
        return "期間短縮型（返済額据置）";
    case PrepaymentMode::Shorten:
        // Shorten leaves the switch for the return below it, which also gives a value outside the
        // enum a text instead of running off the function's end.
        break;
    }
    return "期間短縮型";
}

namespace {

// These tests follow outcome.event without a null check, so every outcome passed to the functions
// below must point to its event.
bool IsPrepayment(const EventOutcome& outcome) { return outcome.event->kind == ScheduleEvent::Kind::Prepayment; }
bool IsReview(const EventOutcome& outcome) { return outcome.event->kind == ScheduleEvent::Kind::Review; }
bool IsRefinance(const EventOutcome& outcome) { return outcome.event->kind == ScheduleEvent::Kind::Refinance; }


}  // namespace

// Strings of JSON: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            // The backslash goes in front and the character itself follows, which is valid for
            // just these two.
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

std::string EventLine(const EventOutcome& outcome, RepaymentMethod method, const Separators& separators)
{
    const ScheduleEvent& event = *outcome.event;
    // FormatAmount returns code page 932 bytes, and a group separator may lie outside ASCII.
    // Converting to UTF-8 here keeps the whole line in one encoding until the final Utf8ToCp932,
    // which would otherwise misread that byte.
    const auto amount = [&](double value) { return Cp932ToUtf8(FormatAmount(value, separators)); };
    std::string line = "    * " + DateText(event.date);
    // A review is finished here, before the test of applied, and has a form of its own. When
    // capped it shows the computed payment and then the lower one in force.
    if (IsReview(outcome))
        return Utf8ToCp932(line + " 返済額の見直し " +
                           (outcome.capped ? amount(outcome.computed) + " → " + amount(outcome.payment) + " (125%上限)"
                                           : amount(outcome.payment)));
    // A skipped prepayment has repaid nothing, so its line names the amount that was asked for
    // instead.
    if (IsPrepayment(outcome))
        line += " 繰上返済 " + amount(outcome.applied ? outcome.repaid : event.amount);
    else if (IsRefinance(outcome))
        line += " 借り換え " + event.rateText + " %";
    else if (event.path != 0 && !outcome.applied)
        line += " 金利上昇 " + event.rateText + " %";  // the step: a skipped change has no rate of its own
    else
        line += " 金利変更 " + event.rateText + " %";
    // The number of rows is the last row less the row the event follows: after row 24 with last
    // row 204 the new loan runs 180 回. Costs of 0 are printed without a word on how they were
    // paid.
    if (IsRefinance(outcome) && outcome.applied) {
        // The new loan: what it lends, over how many rows, at what payment, and its costs.
        line += ": 借入額 " + amount(outcome.balance) + ", " + std::to_string(outcome.last - event.afterRow) + " 回, " +
                (method == RepaymentMethod::LevelPayment ? "返済額 " : "元金分 ") + amount(outcome.payment) +
                ", 最終回 " + std::to_string(outcome.last) + ", 諸費用 " + amount(event.costs) +
                (event.costs == 0 ? "" : event.costsAdded ? " (借入に加算)" : " (現金)");
        if (outcome.settledUnpaid > 0)
            line += ", 未払利息 " + amount(outcome.settledUnpaid) + " を引き継ぎ";
        return Utf8ToCp932(line);
    }
    // Refinances that were applied have returned above, so this catches skipped events of the
    // three kinds other than a review. They end with the reason and show no payment or last row.
    if (!outcome.applied) {
        // Only this reason depends on the size of a prepayment, so only here is its mode named.
        if (outcome.skipReason == SkipReason::BelowNextPrincipal)
            line += " (" + std::string(ModeName(event.mode)) + ")";
        return Utf8ToCp932(line + ": " + SkipText(outcome.skipReason));
    }
    if (IsPrepayment(outcome)) {
        line += " (" + std::string(ModeName(event.mode));
        // The other two modes don't report dropped rows; the new payment and last row below tell
        // their effect.
        if (event.mode == PrepaymentMode::Keep)
            line += ", " + std::to_string(outcome.rowsDropped) + " 回短縮";
        // Under the 5-year rules unpaid interest is paid first.
        if (outcome.repaidUnpaid > 0)
            line += ", うち未払利息 " + amount(outcome.repaidUnpaid);
        line += ")";
    }
    // Only applied prepayments and rate changes get this far. Under a method other than
    // LevelPayment the amount is labelled as the principal part, not as the whole payment.
    line += method == RepaymentMethod::LevelPayment ? ": 返済額 " : ": 元金分 ";
    line += amount(outcome.payment) + ", 最終回 " + std::to_string(outcome.last);
    if (IsPrepayment(outcome))
        line += ", 返済総額 " + amount(outcome.total) + ", 残額 " + amount(outcome.balance);
    if (outcome.termKept)
        line += "; " + std::string(kTermKeptNote);
    return Utf8ToCp932(line);
}

std::string_view CsvHeaderWithKind()
{
    // Built on the first call and kept for the rest of the program, so the returned view stays
    // valid and the conversion is paid for once. The other header and the row kinds work the same
    // way.
    static const std::string header = std::string(CsvHeaderLine()) + Utf8ToCp932(",区分");
    return header;
}

std::string UnpaidLine(double unpaid, const Separators& separators)
{
    // The buffer has the size of a row's, including the slack, because the amount's writer may
    // touch bytes beyond the text it returns.
    char line[kMaxRowLineSize + kRowLineSlack];
    return std::string(line, PutUnpaidLine(line, unpaid, separators, false));
}

// Separators are written byte for byte, whatever `utf8` says. A caller that wants UTF-8 with a
// separator outside ASCII must take UnpaidLine and convert it, as ListingText does.
char* PutUnpaidLine(char* out, double unpaid, const Separators& separators, bool utf8)
{
    // "    * 未払利息 " in each encoding.
    static constexpr std::string_view kCp932 = "    * \x96\xa2\x95\xa5\x97\x98\x91\xa7 ";
    static constexpr std::string_view kUtf8 = "    * 未払利息 ";
    const std::string_view prefix = utf8 ? kUtf8 : kCp932;
    out = std::copy(prefix.begin(), prefix.end(), out);
    return PutFormattedAmount(out, unpaid, separators);
}

std::string_view CsvHeaderWithUnpaid()
{
    static const std::string header = std::string(CsvHeaderLine()) + Utf8ToCp932(",未払利息,区分");
    return header;
}

std::string_view CsvRowKind()
{
    // The leading comma lets the kind be appended straight after a finished record.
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
    // An empty string means no record at all, so the caller must not add a line end to it.
    if (!outcome.applied)
        return {};
    const ScheduleEvent& event = *outcome.event;
    // Empty texts keep their commas, so the columns stay in place: a rate change after row 24 in
    // June 2008 begins 24,2008,6,,,, and goes on with the total.
    const std::string repaid = IsPrepayment(outcome) ? PlainAmount(outcome.repaid) : "";
    // Under the 5-year rules what went to unpaid interest is interest.
    const std::string interest = outcome.splitByRules ? PlainAmount(outcome.repaidUnpaid) : "";
    // With 1,000,000 repaid, 200,000 of it unpaid interest, the columns read 1000000, 200000 and
    // 800000. Without the split all of it counts as principal.
    const std::string principal =
        outcome.splitByRules ? PlainAmount(Store(Sub(outcome.repaid, outcome.repaidUnpaid))) : repaid;
    std::string record = std::to_string(event.afterRow) + "," + std::to_string(event.date.year) + "," +
                         std::to_string(event.date.month) + "," + repaid + "," + interest + "," + principal + ",";
    record += PlainAmount(outcome.total);
    record += ',';
    record += PlainAmount(outcome.balance);
    if (unpaidColumn) {
        // The comma comes before the test, since the column exists in each record once the header
        // has it, even where the value is left blank.
        record += ',';
        if (IsPrepayment(outcome) ? outcome.unpaidShown : IsReview(outcome))
            record += PlainAmount(outcome.unpaid);
    }
    record += Utf8ToCp932(IsPrepayment(outcome)   ? ",繰上返済"
                          : IsReview(outcome)    ? ",返済額の見直し"
                          : IsRefinance(outcome) ? ",借り換え"
                                                 : ",金利変更");
    return record;
}

// Starts with a comma and has no braces, so it can follow any key inside an object. A path of 0
// marks an event that belongs to no path.
std::string PathKeys(const ScheduleEvent& event)
{
    return event.path == 0 ? std::string()
                           : ",\"path\":" + std::to_string(event.path) + ",\"step\":" + std::to_string(event.pathChange);
}

std::string EventJsonRecord(const EventOutcome& outcome)
{
    const ScheduleEvent& event = *outcome.event;
    // Shared by all the objects below; it has no comma at either end, so each of them supplies its
    // own.
    const std::string where = "\"after\":" + std::to_string(event.afterRow) +
                              ",\"year\":" + std::to_string(event.date.year) +
                              ",\"month\":" + std::to_string(event.date.month);
    // Must come first: the objects below report payments and balances that a skipped event doesn't
    // have.
    if (!outcome.applied)
        return "{\"event\":\"skipped\",\"kind\":\"" +
               std::string(IsPrepayment(outcome) ? "prepayment" : IsRefinance(outcome) ? "refinance" : "rate_change") +
               "\"," + where +
               (outcome.skipReason == SkipReason::BelowNextPrincipal ? ",\"reason\":\"below_next_principal\"" : "") +
               PathKeys(event) + "}";
    if (IsReview(outcome))
        return "{\"event\":\"review\"," + where + ",\"computed\":" + PlainAmount(outcome.computed) +
               ",\"cap\":" + PlainAmount(outcome.cap) + ",\"payment\":" + PlainAmount(outcome.payment) +
               ",\"capped\":" + (outcome.capped ? "true" : "false") + "}";
    if (IsRefinance(outcome))
        return "{\"event\":\"refinance\"," + where + ",\"rate\":" + JsonString(event.rateText) +
               ",\"principal\":" + PlainAmount(outcome.balance) +
               ",\"rows\":" + std::to_string(outcome.last - event.afterRow) +
               ",\"payment\":" + PlainAmount(outcome.payment) + ",\"last\":" + std::to_string(outcome.last) +
               ",\"costs\":" + PlainAmount(event.costs) + ",\"costs_paid\":\"" + (event.costsAdded ? "loan" : "cash") +
               "\"" + (outcome.settledUnpaid > 0 ? ",\"unpaid_taken_over\":" + PlainAmount(outcome.settledUnpaid) : "") +
               "}";
    // What is left after this return is an applied prepayment. The rate is written as a string,
    // just as event.rateText holds it, not as a number.
    if (!IsPrepayment(outcome))
        return "{\"event\":\"rate_change\"," + where + ",\"rate\":" + JsonString(event.rateText) +
               ",\"payment\":" + PlainAmount(outcome.payment) + ",\"last\":" + std::to_string(outcome.last) +
               PathKeys(event) + "}";
    const char* const mode = event.mode == PrepaymentMode::Shorten  ? "shorten"
                             : event.mode == PrepaymentMode::Reduce ? "reduce"
                                                                    : "keep";
    // Keys that hold only in some cases are left out otherwise, so a reader must treat
    // rows_dropped, interest, principal, term_kept and unpaid as optional.
    return "{\"event\":\"prepayment\"," + where + ",\"amount\":" + PlainAmount(outcome.repaid) + ",\"mode\":\"" +
           mode + "\"" +
           (event.mode == PrepaymentMode::Keep ? ",\"rows_dropped\":" + std::to_string(outcome.rowsDropped) : "") +
           ",\"payment\":" +
           PlainAmount(outcome.payment) + ",\"last\":" + std::to_string(outcome.last) +
           ",\"total\":" + PlainAmount(outcome.total) + ",\"balance\":" + PlainAmount(outcome.balance) +
           (outcome.splitByRules ? ",\"interest\":" + PlainAmount(outcome.repaidUnpaid) + ",\"principal\":" +
                                       PlainAmount(Store(Sub(outcome.repaid, outcome.repaidUnpaid)))
                                 : std::string()) +
           (outcome.termKept ? std::string(",\"term_kept\":true") : std::string()) +
           (outcome.unpaidShown ? std::string(",\"unpaid\":").append(PlainAmount(outcome.unpaid)) : std::string()) + "}";
}

}  // namespace hensai
