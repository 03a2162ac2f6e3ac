/*
 * Lays out a schedule's summary, the blocks beside it and the yearly table as aligned text, CSV or
 * JSON. Summary text and CSV start as heading and value pairs in UTF-8, which LinesText lays out
 * and Encoded converts; JSON is joined by hand. SummaryText returns a SummaryBytes holding a
 * finished head and tail, with the skipped events between them written piece by piece as they are
 * asked for. The refinance, burden, deduction, costs and age functions return blocks for
 * SummaryBytes::Append, to be added before Next hands out the tail.
 */
#include "calc/text/summary_text.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/listing.h"
#include "calc/schedule/events.h"
#include "calc/number/extended.h"

namespace hensai {

namespace {

// About how much of the skipped events a piece of the summary holds.
constexpr std::size_t kPieceSize = 1 << 16;

// CSV belongs here as well as the code page 932 text, so both get that encoding and CR LF line
// ends from Encoded.
bool InCp932(ListingFormat format) { return format == ListingFormat::TextCp932 || format == ListingFormat::Csv; }

}  // namespace

std::string Encoded(const std::string& utf8, ListingFormat format)
{
    // UTF-8 text and JSON keep their bytes and their bare line feeds.
    if (!InCp932(format))
        return utf8;
    std::string crlf;
    for (const char c : utf8) {
        // Expects bare line feeds: input that already had CR LF would come out with two carriage
        // returns. Done before the conversion, while the text is still UTF-8, where a byte equal
        // to '\n' can only be a line feed.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return Utf8ToCp932(crlf);
}

namespace {

std::string Padded(std::string text, std::size_t width)
{
    // Pads on the left and never cuts: "2027" in 6 gets two spaces, while a text longer than the
    // width comes back whole. The width is counted in bytes of the string as given.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

using Lines = std::vector<std::pair<std::string, std::string>>;  // heading, value (UTF-8)

// The lines as CSV records, or as text: headings padded to 24 bytes of code
// page 932, values right-aligned in 16, a heading without a value alone.
std::string LinesText(const Lines& lines, bool csv)
{
    std::string text;
    for (const auto& [name, value] : lines) {
        if (csv) {
            // In CSV a line without a value keeps its comma, so the record still has two fields.
            text += name + "," + value + "\n";
        } else if (value.empty()) {
            // Without a value there is no padding either, which keeps block titles free of
            // trailing spaces.
            text += name + "\n";
        } else {
            // 総返済額 takes 8 bytes in code page 932, so 16 spaces bring it to column 24. A heading
            // of 24 bytes or more gets a single space, on which SummaryCells relies when it takes
            // such a line apart.
            const std::size_t width = Utf8ToCp932(name).size();
            text += name + std::string(width < 24 ? 24 - width : 1, ' ') + Padded(value, 16) + "\n";
        }
    }
    return text;
}

std::string LastDateText(const ScheduleSummary& summary)
{
    // No row, no payoff date.
    return summary.rows == 0 ? "返済なし" : DateText(summary.lastDate);
}

// The bonus part: its amount, months and rows, what it adds in a bonus
// month, and the two payments a borrower compares.
template <typename Amount>
Lines BonusFigures(const BonusSummary& bonus, bool level, bool csv, const Amount& amount)
{
    // `level` tells a schedule with a regular payment from one with equal principal portions, and
    // chooses what bonus.payment is called. `amount` is the caller's formatter, so the bonus lines
    // follow the same format as the rest.
    const BonusPlan& plan = bonus.plan;
    Lines lines = {{"ボーナス返済分", amount(plan.amount)}};
    const std::string a = std::to_string(plan.months[0]);
    const std::string b = std::to_string(plan.months[1]);
    lines.emplace_back("ボーナス月", csv ? a + "・" + b : a + " 月・" + b + " 月");
    // CSV gives the count and the first row as two records of bare numbers; the text joins them in
    // one line with units.
    if (csv) {
        lines.emplace_back("ボーナス返済回数", std::to_string(plan.rows));
        lines.emplace_back("初回のボーナス返済", std::to_string(plan.firstRow));
    } else {
        lines.emplace_back("ボーナス返済回数",
                           std::to_string(plan.rows) + " 回 (初回 " + std::to_string(plan.firstRow) + " 回目)");
    }
    lines.emplace_back(level ? "ボーナス月の加算額" : "ボーナス分の元金分", amount(bonus.payment));
    // Without a level payment the amounts change from row to row, so they are marked as those of
    // the first.
    const std::string first = level ? "" : " (初回)";
    // Either payment may be missing, and its line is then left out rather than shown as zero.
    if (bonus.monthlyPayment)
        lines.emplace_back("毎月の返済額" + first, amount(*bonus.monthlyPayment));
    if (bonus.bonusMonthPayment)
        lines.emplace_back("ボーナス月の返済額" + first, amount(*bonus.bonusMonthPayment));
    return lines;
}

// The figures of one schedule: in the text amounts as the listing shows
// them, in CSV as plain whole yen.
Lines Figures(const ScheduleSummary& summary, bool csv, const Separators& separators)
{
    // Passed on to BonusFigures too, so one choice between plain and separated amounts covers the
    // whole list.
    const auto amount = [&](double value) {
        return csv ? PlainAmount(value) : Cp932ToUtf8(FormatAmount(value, separators));
    };
    Lines figures = {{"返済回数", std::to_string(summary.rows) + (csv ? "" : " 回")}};
    if (csv) {
        // With no rows CSV leaves both fields of the date empty, while the text says that there
        // are no payments.
        const bool paid = summary.rows > 0;
        figures.emplace_back("完済年", paid ? std::to_string(summary.lastDate.year) : "");
        figures.emplace_back("完済月", paid ? std::to_string(summary.lastDate.month) : "");
    } else {
        figures.emplace_back("完済", LastDateText(summary));
    }
    figures.emplace_back("総返済額", amount(summary.totalPaid));
    figures.emplace_back("利息総額", amount(summary.interestPaid));
    figures.emplace_back("繰上返済額", amount(summary.prepaid));
    // First and last payments exist only when there is a row to take them from.
    if (summary.rows > 0) {
        figures.emplace_back("初回の返済額", amount(summary.firstRowPayment));
        figures.emplace_back("最終回の返済額", amount(summary.lastRowPayment));
    }
    // The regular payment (level) or principal portion (equal principal) the
    // schedule starts with, and the one in force at its end.
    const bool level = summary.firstPayment.has_value();
    // Both references follow the same test, so a level payment is never paired with a principal
    // portion. `final` is read below without a test of its own: a summary that has the first value
    // must have the final one too.
    const auto& first = level ? summary.firstPayment : summary.firstPortion;
    const auto& final = level ? summary.finalPayment : summary.finalPortion;
    if (first) {
        const std::string name = level ? "毎回の返済額" : "毎回の元金分";
        figures.emplace_back(name + " (当初)", amount(*first));
        figures.emplace_back(name + " (変更後)", amount(*final));
    }
    // The lines are moved out of the temporary list, which lives until the loop ends.
    if (summary.bonus)
        for (auto& line : BonusFigures(*summary.bonus, level, csv, amount))
            figures.push_back(std::move(line));
    if (summary.rules) {
        const RulesSummary& rules = *summary.rules;
        figures.emplace_back("未払利息の最大", amount(rules.unpaidMax));
        figures.emplace_back("返済額の見直し", std::to_string(rules.reviews) + (csv ? "" : " 回"));
        // Rules without a review have no payment to list, so the line is dropped although the
        // count of 0 above stays.
        if (!rules.reviewPayments.empty()) {
            // In force after each of the first reviews; a longer run of them is cut there.
            std::string after;
            for (std::size_t i = 0; i < rules.reviewPayments.size(); ++i)
                after += (i == 0 ? "" : csv ? " " : " → ") + amount(rules.reviewPayments[i]);
            // The list of payments may be shorter than the count of reviews. With 12 reviews and
            // 10 payments kept, the ten are listed and an ellipsis shows that more followed.
            if (rules.reviews > static_cast<std::int64_t>(rules.reviewPayments.size()))
                after += csv ? " …" : " → …";
            figures.emplace_back("見直し後の返済額", after);
        }
    }
    return figures;
}

std::string JsonBonus(const BonusSummary& bonus)
{
    // Returns a whole object with its braces, unlike JsonFigures, which returns bare members.
    const BonusPlan& plan = bonus.plan;
    return "{\"amount\":" + PlainAmount(plan.amount) + ",\"months\":[" + std::to_string(plan.months[0]) + "," +
           std::to_string(plan.months[1]) + "],\"rows\":" + std::to_string(plan.rows) +
           ",\"first_row\":" + std::to_string(plan.firstRow) + ",\"payment\":" + PlainAmount(bonus.payment) + "}";
}

std::string JsonFigures(const ScheduleSummary& summary)
{
    // The row count decides whether dates and row payments are real; with no rows they are written
    // as null and their keys stay.
    const bool paid = summary.rows > 0;
    const auto optional = [](const std::optional<double>& value) {
        return value ? PlainAmount(*value) : std::string("null");
    };
    const auto ifPaid = [&](const std::string& value) { return paid ? value : std::string("null"); };
    // Returns members without the enclosing braces, so SummaryText can open the outer object with
    // them and use them again inside "plain". The bonus and rules members are left out altogether
    // when the summary has none.
    return "\"rows\":" + std::to_string(summary.rows) +
           ",\"last_year\":" + ifPaid(std::to_string(summary.lastDate.year)) +
           ",\"last_month\":" + ifPaid(std::to_string(summary.lastDate.month)) +
           ",\"total_paid\":" + PlainAmount(summary.totalPaid) +
           ",\"interest_paid\":" + PlainAmount(summary.interestPaid) + ",\"prepaid\":" + PlainAmount(summary.prepaid) +
           ",\"first_payment\":" + optional(summary.firstPayment) +
           ",\"final_payment\":" + optional(summary.finalPayment) +
           ",\"first_row_payment\":" + ifPaid(PlainAmount(summary.firstRowPayment)) +
           ",\"last_row_payment\":" + ifPaid(PlainAmount(summary.lastRowPayment)) +
           (summary.bonus ? ",\"bonus\":" + JsonBonus(*summary.bonus) : "") +
           (summary.rules ? ",\"rules\":{\"unpaid_max\":" + PlainAmount(summary.rules->unpaidMax) +
                                ",\"last_payment\":" + ifPaid(PlainAmount(summary.lastRowPayment)) +
                                ",\"reviews\":" + std::to_string(summary.rules->reviews) + "}"
                          : "");
}

// The 借り換え block's headings and values: amounts as the listing shows
// them, or in CSV as plain whole yen.
std::vector<Effect> RefinanceFigures(const RefinanceComparison& comparison, bool csv, const Separators& separators)
{
    // One list serves text, CSV and RefinanceEffects. The unit is kept apart in the third member,
    // which RefinanceText does not print.
    const ScheduleSummary& without = comparison.without;
    const auto amount = [&](double value) {
        return csv ? PlainAmount(value) : Cp932ToUtf8(FormatAmount(value, separators));
    };
    // The heading says which way the figure went, so the amount drops its sign: a saving of -5000
    // appears as 5000 under the heading for a loss.
    const auto magnitude = [&](double value) { return amount(value < 0 ? -value : value); };
    // Without a break-even the line stays and its value says that the costs are not recovered.
    const auto& even = comparison.breakEven;
    return {
        {"諸費用 (現金)", amount(comparison.costsCash), "円"},
        {"諸費用 (借入に加算)", amount(comparison.costsLoan), "円"},
        {"借り換えなしの返済回数", std::to_string(without.rows) + (csv ? "" : " 回"), ""},
        {"借り換えなしの完済", LastDateText(without), ""},
        {"借り換えなしの総返済額", amount(without.totalPaid), "円"},
        {"借り換えなしの利息総額", amount(without.interestPaid), "円"},
        {comparison.saving < 0 ? "諸費用込みの損失" : "諸費用込みの節約額", magnitude(comparison.saving), "円"},
        {comparison.interestSaved < 0 ? "利息増加額" : "利息軽減額", magnitude(comparison.interestSaved), "円"},
        {"損益分岐",
         even ? DateText(even->date) + " (" + std::to_string(even->row) + " 回目)" : "諸費用を回収できません", ""},
    };
}

// 期間短縮型（返済額据置） prepayments whose amount, short of the balance,
// left more than the rows dropped took: what was not prepaid.
struct Remainder {
    YearMonth date;
    double amount;
};
std::vector<Remainder> NotPrepaid(const ScheduleSummary& summary)
{
    std::vector<Remainder> remainders;
    // Skips prepayments that repaid the loan, where an amount above what was owed is not a
    // remainder. For the others, an amount of 1,000,000 of which 930,000 was used leaves 70,000.
    for (const ScheduleSummary::RowsDropped& dropped : summary.rowsDropped)
        if (!dropped.repaidLoan && dropped.prepaid < dropped.event.amount)
            remainders.push_back({dropped.event.date, Store(Sub(dropped.event.amount, dropped.prepaid))});
    return remainders;
}

std::string EventKind(ScheduleEvent::Kind kind)
{
    // Any kind other than the two tested is called a rate change, so a new kind needs a branch
    // here and in PutSkipped.
    return kind == ScheduleEvent::Kind::Prepayment  ? "繰上返済"
           : kind == ScheduleEvent::Kind::Refinance ? "借り換え"
                                                    : "金利変更";
}

}  // namespace

std::string TermText(std::int64_t rows, std::int32_t monthsPerRow)
{
    // 5 rows of 6 months make 30 months, shown as "2 年 6 か月 (5 回)". The product is worked out in
    // 64 bits because `rows` is. Effects turns a negative count positive before calling, as the
    // remainder would otherwise be negative.
    const std::int64_t months = rows * monthsPerRow;
    return std::to_string(months / 12) + " 年 " + std::to_string(months % 12) + " か月 (" + std::to_string(rows) +
           " 回)";
}

std::vector<Effect> Headline(const ScheduleSummary& summary, const ScheduleSummary* plain, std::int32_t monthsPerRow,
                             const Separators& separators)
{
    const auto amount = [&](double value) { return Cp932ToUtf8(FormatAmount(value, separators)); };
    std::vector<Effect> figures;
    // Payments are called monthly only when a row covers one month; a longer interval uses the
    // wording for each payment.
    const std::string each = monthsPerRow == 1 ? "毎月の返済額" : "毎回の返済額";
    // The most telling payment comes first: the pair of a bonus plan, else the regular payment,
    // else the first and last rows. A schedule with neither plan payment, regular payment nor rows
    // shows none.
    if (summary.bonus && summary.bonus->monthlyPayment) {
        const std::string first = summary.firstPayment ? "" : " (初回)";
        figures.push_back({"毎月の返済額" + first, amount(*summary.bonus->monthlyPayment), "円"});
        if (summary.bonus->bonusMonthPayment)
            figures.push_back({"ボーナス月の返済額" + first, amount(*summary.bonus->bonusMonthPayment), "円"});
    } else if (summary.firstPayment) {
        // One line is enough while the payment stays the same; after a change the heading marks
        // the starting one and a second line gives the one in force at the end.
        const bool changed = summary.finalPayment && *summary.finalPayment != *summary.firstPayment;
        figures.push_back({each + (changed ? " (当初)" : ""), amount(*summary.firstPayment), "円"});
        if (changed)
            figures.push_back({each + " (変更後)", amount(*summary.finalPayment), "円"});
    } else if (summary.rows > 0) {
        figures.push_back({"初回の返済額", amount(summary.firstRowPayment), "円"});
        figures.push_back({"最終回の返済額", amount(summary.lastRowPayment), "円"});
    }
    figures.push_back({"総返済額", amount(summary.totalPaid), "円"});
    figures.push_back({"利息総額", amount(summary.interestPaid), "円"});
    figures.push_back({"完済", LastDateText(summary), ""});
    figures.push_back({"返済期間", TermText(summary.rows, monthsPerRow), ""});
    // Effects are added only with a schedule to compare to, and come last, after the schedule's
    // own figures.
    if (plain)
        for (Effect& effect : Effects(summary, *plain, monthsPerRow, separators))
            figures.push_back(std::move(effect));
    return figures;
}

// One line in the layout of the text summary, in UTF-8 with its line feed, so that it lines up
// with a block shown beside it.
std::string SummaryLine(const std::string& heading, const std::string& value) { return LinesText({{heading, value}}, false); }

// Undoes the layout of LinesText for a UTF-8 line. Leading spaces of an indented heading are kept,
// and a line without a value returns whole with an empty second part.
std::pair<std::string, std::string> SummaryCells(std::string_view line)
{
    // Takes off either form of line end, so the last value does not carry it along.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // A heading narrower than 24 bytes of code page 932 is padded to them,
    // and its value follows right-aligned; a wider one has a space before
    // its value, and no space of its own. Every character the summary
    // writes beyond ASCII takes two bytes there.
    std::size_t split = std::string_view::npos;
    std::size_t width = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        // Continuing bytes add no width and can never be the place to split, so a character is not
        // cut in two.
        if ((byte & 0xC0) == 0x80)
            continue;  // a character's continuing byte
        // Covers the padded heading: 総返済額 is 8 wide, its 16 spaces end at 24, and the split falls
        // on the next character, whether a space or the value itself. Reading the byte before is
        // in range, because a width of 24 means that something has been passed.
        if (width == 24 && line[at - 1] == ' ') {
            split = at;
            break;
        }
        // Covers a heading of 24 or more: the first space from there on is the one that parts it
        // from the value. Spaces inside the first 24 columns are passed over, as they may belong
        // to the heading.
        if (width >= 24 && byte == ' ') {
            split = at;
            break;
        }
        width += byte < 0x80 ? 1 : 2;
    }
    // The alignment spaces before the value are skipped here. No split, or nothing but spaces
    // after it, gives npos, and the line is then taken as a heading alone.
    const std::size_t value = split == std::string_view::npos ? split : line.find_first_not_of(' ', split);
    if (value == std::string_view::npos)
        return {std::string(line), ""};
    std::string heading(line.substr(0, split));
    // Drops the padding after the heading. If nothing but spaces were there, npos + 1 wraps to 0
    // and the heading becomes empty.
    heading.erase(heading.find_last_not_of(' ') + 1);
    return {heading, std::string(line.substr(value))};
}

std::vector<Effect> Effects(const ScheduleSummary& summary, const ScheduleSummary& plain, std::int32_t monthsPerRow,
                            const Separators& separators)
{
    // Positive savings mean that the schedule with events costs less or ends sooner; the signs
    // below choose the heading, and amounts are shown without them.
    const ScheduleSavings saved = SavingsOf(summary, plain, monthsPerRow);
    const auto amount = [&](double value) { return Cp932ToUtf8(FormatAmount(value < 0 ? -value : value, separators)); };
    std::vector<Effect> effects;
    effects.push_back({saved.interest < 0 ? "利息増加額" : "利息軽減額", amount(saved.interest), "円"});

    const bool level = summary.firstPayment.has_value();
    // Compares the payments in force at the end, since those are what the events have changed.
    // Both schedules are read for the same kind, chosen by the one with events.
    const auto& before = level ? plain.finalPayment : plain.finalPortion;
    const auto& after = level ? summary.finalPayment : summary.finalPortion;
    if (saved.rows == 0 && before && after && *before != *after) {
        // The term stays: what changed is the regular payment.
        const double fall = Store(Sub(*before, *after));
        effects.push_back({level ? "毎回の返済額" : "毎回の元金分",
                           amount(*before) + " → " + amount(*after) + " (" + amount(fall) +
                               (fall > 0 ? " 円減)" : " 円増)"),
                           ""});
    } else {
        // Also taken when neither the term nor the payment changed, which then reads as a
        // shortening of 0 rows.
        effects.push_back(
            {saved.rows < 0 ? "延長期間" : "短縮期間", TermText(saved.rows < 0 ? -saved.rows : saved.rows, monthsPerRow), ""});
    }
    effects.push_back({saved.total < 0 ? "総返済額の増加" : "総返済額の減少", amount(saved.total), "円"});
    return effects;
}

namespace {

// A skipped event in the summary, put after `out`: a line of the text, a
// record of CSV, or an object of JSON's list (after a comma unless it is the
// first). Billions may follow one another: each kind's heading is made once.
void PutSkipped(std::string& out, const ScheduleEvent& event, SkipReason reason, ListingFormat format, bool first)
{
    // A reason other than Ended is reported as an amount below the next principal portion, so a
    // further reason would need its own words here.
    const bool ended = reason == SkipReason::Ended;
    if (format == ListingFormat::JsonLines) {
        // The comma goes before an object and not after it, so the list needs no correction at its
        // end, wherever the events stop.
        out += first ? "{\"kind\":\"" : ",{\"kind\":\"";
        out += event.kind == ScheduleEvent::Kind::Prepayment  ? "prepayment"
               : event.kind == ScheduleEvent::Kind::Refinance ? "refinance"
                                                              : "rate_change";
        out += "\",\"year\":" + std::to_string(event.date.year) + ",\"month\":" + std::to_string(event.date.month);
        if (!ended)
            out += ",\"reason\":\"below_next_principal\"";
        out += PathKeys(event) + "}";
        return;
    }
    const bool csv = format == ListingFormat::Csv;
    // Each kind's heading and what parts it from the value, in each format's
    // bytes, as LinesText lays a line out.
    static const auto headings = [] {
        // Indexed by format, then by kind. The static is filled on the first call and shared by
        // later ones, so its order must match the indexes worked out from `format` and
        // `event.kind` below.
        std::array<std::array<std::string, 3>, 3> made;
        const ScheduleEvent::Kind kinds[] = {ScheduleEvent::Kind::Prepayment, ScheduleEvent::Kind::Refinance,
                                             ScheduleEvent::Kind::RateChange};
        const ListingFormat formats[] = {ListingFormat::TextCp932, ListingFormat::TextUtf8, ListingFormat::Csv};
        for (std::size_t f = 0; f < 3; ++f)
            for (std::size_t k = 0; k < 3; ++k) {
                const std::string name = "適用されなかった" + EventKind(kinds[k]);
                const std::size_t width = Utf8ToCp932(name).size();
                // The separator is stored with the heading, which saves measuring the heading's
                // width again for each event.
                const std::string parting =
                    formats[f] == ListingFormat::Csv ? "," : std::string(width < 24 ? 24 - width : 1, ' ');
                made[f][k] = Encoded(name + parting, formats[f]);
            }
        return made;
    }();
    // JSON has returned above, so what is neither of the two text formats here is CSV.
    const std::size_t f = format == ListingFormat::TextCp932 ? 0 : format == ListingFormat::TextUtf8 ? 1 : 2;
    const std::size_t k = event.kind == ScheduleEvent::Kind::Prepayment  ? 0
                          : event.kind == ScheduleEvent::Kind::Refinance ? 1
                                                                         : 2;
    out += headings[f][k];
    std::string value = DateText(event.date);
    // The reason is written in text only; a CSV record keeps a bare date as its value.
    if (!ended && !csv)
        value += " (次回の元金分に満たない)";
    // The heading is already in the format's bytes, so just the rest of the line is encoded,
    // including its line end.
    out += Encoded((csv ? value : Padded(value, 16)) + "\n", format);
}

}  // namespace

// Head and tail must already be in the bytes of `format`; the skipped events are encoded as they
// are written.
SummaryBytes::SummaryBytes(std::string head, SkippedEvents skipped, std::string tail, ListingFormat format)
    : head_(std::move(head)), skipped_(std::move(skipped)), tail_(std::move(tail)), format_(format)
{
}

void SummaryBytes::Append(const std::string& block)
{
    // For JSON the block goes before the outermost closing brace: a tail "]}\n" with "age":{…}
    // becomes "],"age":{…}}\n". The comma is added here, so a block must bring neither a comma nor
    // be empty. A later block lands after an earlier one, because the last brace is still the
    // outer one.
    if (format_ == ListingFormat::JsonLines)
        tail_.insert(tail_.rfind('}'), "," + block);
    else
        tail_ += block;
}

// Hands out the summary in order, moving `part_` on with each call. The view points into this
// object: a piece of skipped events holds until the next call, which reuses the buffer, so use or
// copy it before then.
std::string_view SummaryBytes::Next()
{
    // An empty part is passed over: an empty piece is the end.
    for (;;) {
        std::string_view piece;
        switch (part_) {
        case Part::Head:
            part_ = Part::Skipped;
            piece = head_;
            break;
        case Part::Skipped:
            // Once all the events are written, goes round again for the tail. This is also how a
            // summary with no skipped events passes this part, without handing out an empty piece.
            if (written_ == skipped_.Count()) {
                part_ = Part::Tail;
                continue;
            }
            // Reuses one buffer, so the memory for a long list stays near the size of a piece.
            piece_.clear();
            // Whole entries, up to about 64 KiB.
            skipped_.ForEach(written_, [&](const ScheduleEvent& event, SkipReason reason) {
                // `written_` counts across pieces, so the first JSON object of the whole list is
                // the one without a comma, not the first of each piece. It is also where the next
                // piece resumes.
                PutSkipped(piece_, event, reason, format_, written_++ == 0);
                // Tested after the entry is added, so a piece may pass the limit by part of one
                // entry, and holds at least one.
                return piece_.size() < kPieceSize;
            });
            piece = piece_;
            break;
        case Part::Tail:
            part_ = Part::Done;
            piece = tail_;
            break;
        case Part::Done:
            return {};
        }
        if (!piece.empty())
            return piece;
    }
}

std::string SummaryBytes::Shown(std::int64_t most, const Separators& separators) const
{
    // Builds its own string and counts from the first event, leaving the position of Next
    // untouched.
    std::string text = head_;
    std::int64_t shown = 0;
    skipped_.ForEach(0, [&](const ScheduleEvent& event, SkipReason reason) {
        // Tested before writing, so a limit of 0 shows no events and leaves them all to the count
        // below.
        if (shown == most)
            return false;
        PutSkipped(text, event, reason, format_, shown++ == 0);
        return true;
    });
    // Nothing is added when the limit covered the whole list.
    if (const std::int64_t rest = skipped_.Count() - shown; rest > 0)
        text += Encoded(SkippedRestText(rest, separators) + "\n", format_);
    return text + tail_;
}

std::string SkippedRestText(std::int64_t rest, const Separators& separators)
{
    // With a comma between groups, 1234 gives "… ほか 1,234 件".
    return "… ほか " + Cp932ToUtf8(FormatAmount(static_cast<double>(rest), separators)) + " 件";
}

SummaryBytes SummaryText(const ScheduleSummary& summary, const ScheduleSummary* plain, std::int32_t monthsPerRow,
                         ListingFormat format, const Separators& separators)
{
    // Without a schedule to compare, the savings stay at their defaults and are not written
    // anywhere below.
    const ScheduleSavings saved = plain ? SavingsOf(summary, *plain, monthsPerRow) : ScheduleSavings{};
    if (format == ListingFormat::JsonLines) {
        std::string head = "{" + JsonFigures(summary);
        // With no comparison there is no list of skipped events either, and the tail is just the
        // closing brace that Append looks for.
        if (!plain)
            return SummaryBytes(std::move(head), {}, "}\n", format);
        // The head ends inside the open list of skipped events. SummaryBytes writes the objects
        // into it, and the tail starts with the bracket that closes it.
        head += ",\"plain\":{" + JsonFigures(*plain) + "},\"saved\":{\"interest\":" + PlainAmount(saved.interest) +
                ",\"rows\":" + std::to_string(saved.rows) + ",\"years\":" + std::to_string(saved.years) +
                ",\"months\":" + std::to_string(saved.months) + ",\"total\":" + PlainAmount(saved.total) +
                "},\"skipped\":[";
        std::string tail = "]";
        // These lists are left out when empty, unlike "skipped", which is present, if empty,
        // whenever there is a comparison.
        if (const auto remainders = NotPrepaid(summary); !remainders.empty()) {
            tail += ",\"not_prepaid\":[";
            for (std::size_t i = 0; i < remainders.size(); ++i)
                tail += std::string(i ? "," : "") + "{\"year\":" + std::to_string(remainders[i].date.year) +
                        ",\"month\":" + std::to_string(remainders[i].date.month) +
                        ",\"amount\":" + PlainAmount(remainders[i].amount) + "}";
            tail += "]";
        }
        if (!summary.termKept.empty()) {
            tail += ",\"term_kept\":[";
            for (std::size_t i = 0; i < summary.termKept.size(); ++i)
                tail += std::string(i ? "," : "") + "{\"year\":" + std::to_string(summary.termKept[i].date.year) +
                        ",\"month\":" + std::to_string(summary.termKept[i].date.month) + "}";
            tail += "]";
        }
        return SummaryBytes(std::move(head), summary.skipped, tail + "}\n", format);
    }

    const bool csv = format == ListingFormat::Csv;
    Lines lines = Figures(summary, csv, separators);
    // Lines that belong after the skipped events, and so go to the tail rather than the head.
    Lines after;
    if (plain) {
        // CSV has no block titles, so the words of the title go before each heading of the plain
        // schedule, to tell its records from the ones above. The text has a title line and indents
        // what is under it.
        const std::string prefix = csv ? "繰上返済・金利変更なしの" : "  ";
        if (!csv)
            lines.emplace_back("繰上返済・金利変更なしの場合:", "");
        for (const auto& [name, value] : Figures(*plain, csv, separators))
            lines.emplace_back(prefix + name, value);
        if (csv) {
            // CSV does not use Effects, whose values carry separators, units and arrows: it writes
            // bare numbers under the same kinds of heading, and gives the change of term as a
            // count of rows.
            const auto magnitude = [](double value) { return PlainAmount(value < 0 ? -value : value); };
            lines.emplace_back(saved.interest < 0 ? "利息増加額" : "利息軽減額", magnitude(saved.interest));
            lines.emplace_back(saved.rows < 0 ? "延長期間" : "短縮期間",
                               std::to_string(saved.rows < 0 ? -saved.rows : saved.rows));
            lines.emplace_back(saved.total < 0 ? "総返済額の増加" : "総返済額の減少", magnitude(saved.total));
        } else {
            for (const Effect& effect : Effects(summary, *plain, monthsPerRow, separators))
                lines.emplace_back(effect.heading, effect.value);
        }
        for (const Remainder& remainder : NotPrepaid(summary))
            after.emplace_back("繰上返済されなかった額",
                               DateText(remainder.date) + " " +
                                   (csv ? PlainAmount(remainder.amount)
                                        : Cp932ToUtf8(FormatAmount(remainder.amount, separators))));
        for (const ScheduleEvent& event : summary.termKept)
            after.emplace_back("期間を短縮できなかった繰上返済", DateText(event.date));
        if (!summary.termKept.empty() && !csv)
            after.emplace_back("  " + std::string(kTermKeptNote), "");
    }
    // The column titles open the CSV form. The skipped events are passed on only when there is a
    // plain schedule, as in JSON.
    return SummaryBytes(Encoded((csv ? "項目,値\n" : "") + LinesText(lines, csv), format),
                        plain ? summary.skipped : SkippedEvents(), Encoded(LinesText(after, csv), format), format);
}

std::string YearlyHeader(ListingFormat format) { return YearlyHeader(format, nullptr); }

std::string YearlyLine(const YearRecord& year, ListingFormat format, const Separators& separators)
{
    return YearlyLine(year, format, separators, nullptr);
}

std::string YearlyHeader(ListingFormat format, const DeductionPlan* deduction, bool withAge)
{
    // Optional columns are put on from the outside in: the age takes the header without it,
    // removes the line end, adds its title and ends the line again. The deduction does the same
    // below, so the age comes last, as it does in YearlyLine.
    if (withAge && format != ListingFormat::JsonLines) {
        std::string header = YearlyHeader(format, deduction);
        header.erase(header.find_last_not_of("\r\n") + 1);
        return header + Encoded(std::string(format == ListingFormat::Csv ? ",年齢" : "  年齢") + "\n", format);
    }
    if (deduction != nullptr && format != ListingFormat::JsonLines) {
        std::string header = YearlyHeader(format, nullptr);
        const bool csv = format == ListingFormat::Csv;
        // The header comes back encoded, with CR LF or LF; both characters are removed so that the
        // added titles stay on the line.
        header.erase(header.find_last_not_of("\r\n") + 1);
        std::string more = csv ? ",控除見込み,控除−利息" : "  控除見込み   控除−利息";
        // The tax columns follow the plan's having an income tax, and YearlyLine adds its cells by
        // `withTax`; the two must agree, or the columns would not match their titles.
        if (deduction->incomeTax)
            more += csv ? ",所得税,住民税" : "      所得税      住民税";
        return header + Encoded(more + "\n", format);
    }
    switch (format) {
    case ListingFormat::JsonLines:
        // JSON Lines has no header, since each object names its own figures.
        return {};
    case ListingFormat::Csv:
        return Encoded("年,返済額,利息,元金,繰上返済,年末残高\n", format);
    default:
        return Encoded("    年      返済額        利息        元金    繰上返済    年末残高\n", format);
    }
}

std::string YearlyLine(const YearRecord& year, ListingFormat format, const Separators& separators,
                       const YearlyDeduction* deduction, std::optional<std::int64_t> age)
{
    // This order is shared by the JSON keys and by the CSV and text columns of YearlyHeader.
    const double amounts[] = {year.paid, year.interest, year.principal, year.prepaid, year.balance};
    // The deduction's figures, none outside the period.
    std::vector<std::optional<std::int64_t>> more;
    if (deduction != nullptr) {
        const auto& d = deduction->year;
        // A year outside the deduction period still gets its cells, left empty, so that an age
        // after them stays under its title. `withTax` fixes the number of cells, even for a year
        // without tax figures.
        more = {d ? std::optional(d->amount) : std::nullopt, d ? std::optional(d->lessInterest) : std::nullopt};
        if (deduction->withTax) {
            more.push_back(d && d->tax ? std::optional(d->tax->incomeTax) : std::nullopt);
            more.push_back(d && d->tax ? std::optional(d->tax->residentTax) : std::nullopt);
        }
    }
    std::string line;
    switch (format) {
    case ListingFormat::JsonLines: {
        // Must match `amounts` in order and number, as the loop below pairs them by index.
        static const char* const keys[] = {"paid", "interest", "principal", "prepaid", "balance"};
        line = "{\"year\":" + std::to_string(year.year);
        for (int i = 0; i < 5; ++i)
            line += ",\"" + std::string(keys[i]) + "\":" + PlainAmount(amounts[i]);
        if (deduction != nullptr) {
            const auto& d = deduction->year;
            line += ",\"deduction\":";
            // Null marks a year outside the period. When no deduction was asked for the key is
            // missing altogether, so a reader can tell the two apart.
            if (!d) {
                line += "null";
            } else {
                line += "{\"base\":" + std::to_string(d->base) + ",\"amount\":" + std::to_string(d->amount) +
                        ",\"less_interest\":" + std::to_string(d->lessInterest);
                if (d->tax)
                    line += ",\"income_tax\":" + std::to_string(d->tax->incomeTax) +
                            ",\"resident_tax\":" + std::to_string(d->tax->residentTax) +
                            ",\"lost\":" + std::to_string(d->tax->lost);
                line += "}";
            }
        }
        if (age)
            line += ",\"age\":" + std::to_string(*age);
        return line + "}\n";
    }
    case ListingFormat::Csv:
        line = std::to_string(year.year);
        for (const double amount : amounts) {
            line += ',';
            line += PlainAmount(amount);
        }
        for (const auto& figure : more) {
            line += ',';
            if (figure)
                line += std::to_string(*figure);
        }
        if (age)
            line += "," + std::to_string(*age);
        // These records hold plain digits and commas, the same bytes in UTF-8 and code page 932,
        // so the line end is added directly, without Encoded.
        return line + "\r\n";
    default:
        line = Padded(std::to_string(year.year), 6);
        // Right-aligned in 12, and never run into the column before.
        for (const double amount : amounts)
            line += Padded(FormatAmount(amount, separators), 11).insert(0, 1, ' ');
        for (const auto& figure : more)
            line += Padded(figure ? FormatAmount(static_cast<double>(*figure), separators) : "", 11).insert(0, 1, ' ');
        // A year with blank deduction cells would otherwise end in spaces.
        if (!more.empty())
            line.erase(line.find_last_not_of(' ') + 1);
        if (age) {
            // After blank deduction figures, the age keeps its column.
            line.resize(std::max(line.size(), 6 + 12 * (5 + more.size())), ' ');
            line += Padded(std::to_string(*age), 6);
        }
        // The line is built in code page 932, where FormatAmount's bytes match the columns, and
        // becomes UTF-8 only after the padding is done.
        return format == ListingFormat::TextCp932 ? line + "\r\n" : Cp932ToUtf8(line) + "\n";
    }
}

std::string RefinanceText(const RefinanceComparison& comparison, ListingFormat format, const Separators& separators)
{
    const ScheduleSummary& without = comparison.without;
    const bool paid = without.rows > 0;
    if (format == ListingFormat::JsonLines) {
        const auto& even = comparison.breakEven;
        // Returns a named member without an outer brace or a leading comma, as
        // SummaryBytes::Append expects. A missing break-even is written as null.
        return "\"refinance\":{\"costs_cash\":" + PlainAmount(comparison.costsCash) +
               ",\"costs_loan\":" + PlainAmount(comparison.costsLoan) + ",\"without\":{\"rows\":" +
               std::to_string(without.rows) +
               ",\"last_year\":" + (paid ? std::to_string(without.lastDate.year) : "null") +
               ",\"last_month\":" + (paid ? std::to_string(without.lastDate.month) : "null") +
               ",\"total_paid\":" + PlainAmount(without.totalPaid) +
               ",\"interest_paid\":" + PlainAmount(without.interestPaid) + "},\"saving\":" +
               PlainAmount(comparison.saving) + ",\"interest_saved\":" + PlainAmount(comparison.interestSaved) +
               ",\"break_even\":" +
               (even ? "{\"row\":" + std::to_string(even->row) + ",\"year\":" + std::to_string(even->date.year) +
                           ",\"month\":" + std::to_string(even->date.month) + "}"
                     : std::string("null")) +
               "}";
    }
    const bool csv = format == ListingFormat::Csv;
    // CSV puts the block's name before each heading, because 総返済額 and the like occur elsewhere in
    // the same file; the text has a title line and indents instead.
    const std::string indent = csv ? "借り換え " : "  ";
    Lines lines;
    if (!csv)
        lines.emplace_back("借り換え:", "");
    for (const Effect& figure : RefinanceFigures(comparison, csv, separators))
        lines.emplace_back(indent + figure.heading, figure.value);
    return Encoded(LinesText(lines, csv), format);
}

std::string BurdenText(const std::optional<std::int64_t>& tenths, ListingFormat format)
{
    // JSON must give something to append, so a missing ratio is null there; the other formats
    // leave out the line and return an empty block.
    if (format == ListingFormat::JsonLines)
        return "\"burden_tenths\":" + (tenths ? std::to_string(*tenths) : std::string("null"));
    if (!tenths)
        return "";
    return Encoded(LinesText({{"返済負担率", PercentOfTenths(*tenths)}}, format == ListingFormat::Csv), format);
}

std::vector<Effect> RefinanceEffects(const RefinanceComparison& comparison, const Separators& separators)
{
    // The same figures as the text block, with separators and unindented, and with the unit still
    // apart from the amount.
    return RefinanceFigures(comparison, false, separators);
}

std::string DeductionText(const DeductionSummary& deduction, const std::optional<std::int64_t>& plainTotal,
                          ListingFormat format, const Separators& separators)
{
    const DeductionPlan& plan = deduction.plan;
    const auto yen = [&](std::int64_t value) {
        return Cp932ToUtf8(FormatAmount(static_cast<double>(value), separators));
    };
    // Made for JSON, where the end of the deduction is an object or null; the other formats put it
    // in words at the bottom.
    const std::string ended =
        deduction.end ? "{\"year\":" + std::to_string(deduction.end->year) +
                            ",\"after\":" + std::to_string(deduction.end->afterRow) + "}"
                      : "null";
    if (format == ListingFormat::JsonLines) {
        std::string json = "\"deduction\":{\"first_year\":" + std::to_string(plan.moveIn) +
                           ",\"last_year\":" + std::to_string(plan.LastYear()) + ",\"cap\":" +
                           std::to_string(plan.cap) + ",\"years\":" + std::to_string(plan.years) +
                           ",\"rate_tenths\":" + std::to_string(plan.rateTenths) +
                           ",\"total\":" + std::to_string(deduction.total) +
                           ",\"eligible\":" + (plan.eligible ? "true" : "false") + ",\"ended\":" + ended;
        // The three tax figures are written only if they were worked out; their keys are otherwise
        // missing, not null.
        if (deduction.taxTotal)
            json += ",\"income_tax\":" + std::to_string(deduction.taxTotal->incomeTax) +
                    ",\"resident_tax\":" + std::to_string(deduction.taxTotal->residentTax) +
                    ",\"lost\":" + std::to_string(deduction.taxTotal->lost);
        if (plainTotal)
            json += ",\"plain_total\":" + std::to_string(*plainTotal);
        return json + "}";
    }
    const bool csv = format == ListingFormat::Csv;
    Lines lines;
    // Splits tenths by whole-number division, with no rounding: 7 gives "0.7 %" and 10 gives "1.0
    // %".
    const std::string rate = std::to_string(plan.rateTenths / 10) + "." + std::to_string(plan.rateTenths % 10) + " %";
    if (csv) {
        // CSV wants the rate as a number, so the last two characters, the space and the sign, are
        // cut off: "0.7 %" becomes "0.7".
        lines = {{"控除の初年", std::to_string(plan.moveIn)},
                 {"控除の最終年", std::to_string(plan.LastYear())},
                 {"控除限度額", std::to_string(plan.cap)},
                 {"控除期間", std::to_string(plan.years)},
                 {"控除率", rate.substr(0, rate.size() - 2)},
                 {"控除見込み額", std::to_string(deduction.total)}};
    } else {
        // The mark 指定 shows a period or limit that did not come from the table, so a reader can
        // see which figures were given by hand.
        lines = {{"住宅ローン控除:", ""},
                 {"  控除期間", std::to_string(plan.moveIn) + "〜" + std::to_string(plan.LastYear()) + " 年 (" +
                                   std::to_string(plan.years) + " 年" + (plan.yearsFromTable ? "" : ", 指定") + ")"},
                 {"  控除限度額", yen(plan.cap) + (plan.capFromTable ? "" : " (指定)")},
                 {"  控除率", rate},
                 {"  控除見込み額", yen(deduction.total)}};
    }
    const std::string indent = csv ? "" : "  ";
    if (deduction.taxTotal) {
        lines.emplace_back(indent + "所得税から", csv ? std::to_string(deduction.taxTotal->incomeTax)
                                                     : yen(deduction.taxTotal->incomeTax));
        lines.emplace_back(indent + "住民税から", csv ? std::to_string(deduction.taxTotal->residentTax)
                                                     : yen(deduction.taxTotal->residentTax));
        lines.emplace_back(indent + "控除しきれない額",
                           csv ? std::to_string(deduction.taxTotal->lost) : yen(deduction.taxTotal->lost));
    }
    // The figure without events has its own heading, so it is not mistaken for the estimate above.
    if (plainTotal)
        lines.emplace_back(indent + "繰上返済・金利変更なしの控除見込み額",
                           csv ? std::to_string(*plainTotal) : yen(*plainTotal));
    // A plan that never qualified says so and stops there; an end caused by an event is reported
    // only for a plan that did qualify.
    if (!plan.eligible)
        lines.emplace_back(indent + "控除なし", "返済期間が 10 年未満 (" + std::to_string(plan.plainMonths) + " か月)");
    else if (deduction.end)
        lines.emplace_back(indent + "控除の終了", std::to_string(deduction.end->year) + " 年から (" +
                                                     std::to_string(deduction.end->afterRow) + " 回目の後の" +
                                                     deduction.end->EventName() + "で返済期間が 10 年未満)");
    return Encoded(LinesText(lines, csv), format);
}

// The pointers lead into `costs`, which must outlive the returned list; do not pass a temporary
// and keep the result.
std::vector<std::pair<std::string, const BorrowingCost*>> CostHeadings(const BorrowingCosts& costs)
{
    std::vector<std::pair<std::string, const BorrowingCost*>> headings;
    for (const auto& [name, cost] : {std::pair{"事務手数料", &costs.fee}, std::pair{"保証料", &costs.guarantee},
                                     std::pair{"その他", &costs.other}}) {
        // Tests whether the cost was given, not its amount, so a cost given as zero is still
        // listed.
        if (!cost->given)
            continue;
        // The percentage is shown only for a cost that has one, before the words for how it is
        // paid: added to the loan or in cash.
        const std::string perCent = cost->perCentThousandths ? PerCentText(*cost->perCentThousandths) + ", " : "";
        headings.emplace_back(std::string(name) + " (" + perCent + (cost->added ? "借入に加算" : "現金") + ")", cost);
    }
    return headings;
}

std::string EffectiveRateText(const EffectiveRate& rate)
{
    // Always gives something to show: the rate, or in its place the reason why there is none.
    return rate.thousandths ? ThousandthsText(*rate.thousandths) + " %" : NoEffectiveRateText(rate.reason);
}

std::string NoEffectiveRateText(NoEffectiveRate reason)
{
    switch (reason) {
    case NoEffectiveRate::Costs:
        return "なし (現金の諸費用が借入金額以上)";
    case NoEffectiveRate::Tau:
        return "なし (借入月以前の返済がある)";
    case NoEffectiveRate::Long:
        return "なし (借入から 16,383 か月より後の返済がある)";
    case NoEffectiveRate::Below:
        return "なし (返済の合計が受け取った額に満たない)";
    case NoEffectiveRate::Above:
        // Leaves the switch for the last return, so the function returns a text whatever the
        // value. With no default, a compiler can still warn of a reason without a case.
        break;
    }
    return "なし (年 24 % を超える)";
}

std::string CostsText(const CostsSummary& figures, ListingFormat format, const Separators& separators)
{
    const BorrowingCosts& costs = figures.costs;
    const double wholeCost = figures.wholeCost;
    const EffectiveRate& rate = figures.rate;
    if (format == ListingFormat::JsonLines) {
        // JSON lists the three costs whether given or not, while the other formats list those
        // CostHeadings returns.
        return "\"costs\":{\"fee\":" + std::to_string(costs.fee.amount) +
               ",\"guarantee\":" + std::to_string(costs.guarantee.amount) +
               ",\"other\":" + std::to_string(costs.other.amount) + ",\"cash\":" + std::to_string(costs.Cash()) +
               ",\"loan\":" + std::to_string(costs.Loan()) + ",\"whole_cost\":" + PlainAmount(wholeCost) +
               ",\"effective_rate\":" +
               (rate.thousandths ? "\"" + ThousandthsText(*rate.thousandths) + "\""
                                 : "null,\"effective_none\":\"" + std::string(ReasonWord(rate.reason)) + "\"") +
               "}";
    }
    const bool csv = format == ListingFormat::Csv;
    const auto amount = [&](double value) {
        return csv ? PlainAmount(value) : Cp932ToUtf8(FormatAmount(value, separators));
    };
    const std::string indent = csv ? "諸費用 " : "  ";
    Lines lines;
    if (!csv)
        lines.emplace_back("諸費用:", "");
    for (const auto& [heading, cost] : CostHeadings(costs))
        lines.emplace_back(indent + heading, amount(static_cast<double>(cost->amount)));
    lines.emplace_back(indent + "諸費用 (現金)", amount(static_cast<double>(costs.Cash())));
    lines.emplace_back(indent + "諸費用 (借入に加算)", amount(static_cast<double>(costs.Loan())));
    // Shown only when a cost was added to the loan; otherwise the sum would just repeat the amount
    // borrowed.
    if (costs.Loan() > 0)
        lines.emplace_back(indent + "諸費用加算後の借入金額", amount(static_cast<double>(costs.borrowed + costs.Loan())));
    lines.emplace_back(indent + "総支払額", amount(wholeCost));
    // In CSV a missing rate leaves the field empty and its reason goes to a record of its own, so
    // that the rate's field is a number or nothing. The text puts the reason where the rate would
    // be.
    if (csv)
        lines.emplace_back(indent + "実質金利", rate.thousandths ? ThousandthsText(*rate.thousandths) : "");
    else
        lines.emplace_back(indent + "実質金利", EffectiveRateText(rate));
    if (!rate.thousandths && csv)
        lines.emplace_back(indent + "実質金利なしの理由", ReasonWord(rate.reason));
    return Encoded(LinesText(lines, csv), format);
}

std::string AgeText(const AgeSummary& ages, ListingFormat format, const Separators& separators)
{
    // The ages at the first and last payment may be missing; the age at borrowing is a plain
    // number and needs no such case.
    const auto optional = [](const std::optional<std::int64_t>& age) {
        return age ? std::to_string(*age) : std::string("null");
    };
    const auto balance = [](const BalanceAtAge& at) { return at.balance ? PlainAmount(*at.balance) : "null"; };
    if (format == ListingFormat::JsonLines)
        return "\"age\":{\"at_borrowing\":" + std::to_string(ages.atBorrowing) + ",\"at_first\":" +
               optional(ages.atFirst) + ",\"at_last\":" + optional(ages.atLast) +
               ",\"over_80\":" + (ages.over80 ? "true" : "false") + ",\"balance_at_60\":" + balance(ages.at60) +
               ",\"balance_at_65\":" + balance(ages.at65) + "}";
    const bool csv = format == ListingFormat::Csv;
    const std::string indent = csv ? "" : "  ";
    const auto years = [&](const std::optional<std::int64_t>& age) {
        // For a missing age CSV leaves the field empty and the text says that there is none; the
        // unit too is for the text alone.
        return age ? std::to_string(*age) + (csv ? "" : " 歳") : std::string(csv ? "" : "なし");
    };
    Lines lines;
    if (!csv)
        lines.emplace_back("年齢:", "");
    lines.emplace_back(indent + "借入時の年齢", years(ages.atBorrowing));
    lines.emplace_back(indent + "初回返済時の年齢", years(ages.atFirst));
    lines.emplace_back(indent + "完済時年齢", years(ages.atLast));
    // The warning is a heading and value in CSV. In the text it is one heading with an empty
    // value, which LinesText writes alone on its line without padding.
    if (ages.over80)
        lines.emplace_back(csv ? Lines::value_type{"注意", "完済時年齢が 80 歳以上です"}
                               : Lines::value_type{indent + "注意: 完済時年齢が 80 歳以上です", ""});
    // Both ages go through the same lines. The heading names the year and month that the balance
    // belongs to, taken from the figures and not worked out here.
    for (const BalanceAtAge* at : {&ages.at60, &ages.at65}) {
        const std::string heading = indent + std::to_string(at->age) + " 歳 (" + std::to_string(at->year) + "/" +
                                    std::to_string(at->month) + ") の残高";
        // No balance means that the borrower had already reached that age when borrowing, which
        // the text states. A balance of 0 is a value and is written as an amount.
        if (!at->balance)
            lines.emplace_back(heading, csv ? "" : "なし (借入時に " + std::to_string(at->age) + " 歳以上)");
        else
            lines.emplace_back(heading, csv ? PlainAmount(*at->balance)
                                            : Cp932ToUtf8(FormatAmount(*at->balance, separators)));
    }
    return Encoded(LinesText(lines, csv), format);
}

}  // namespace hensai
