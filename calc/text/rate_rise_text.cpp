/*
 * Turns a worked-out stress table into aligned text, CSV records or JSON Lines, chosen in
 * StressText. Text and CSV share Headings and Cells, which must list the same columns in the same
 * order; the JSON objects are built apart from them. Strings are put together in UTF-8, and the
 * text and CSV go through Encoded as the last step, while JSON is returned as built. The text form
 * is made from StressCells, whose rows Aligned pads into columns, followed by the break-even
 * sentences when the table has a break-even part.
 */
#include "calc/text/rate_rise_text.h"

#include <algorithm>
#include <vector>

#include "calc/schedule/costs.h"
#include "calc/schedule/events.h"
#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"

namespace hensai {

namespace {

// Stands in place of the figures in text and CSV when a row is skipped without an error; JSON
// writes a "skipped" flag instead.
constexpr const char* kSkipped = "返済が終わっているため適用しません";

// The table's columns, the 5-year rules' three last.
std::vector<std::string> Headings(bool underRules, bool csv)
{
    // The first heading is for the rise, which callers put in front of what Cells returns, so
    // Cells gives one cell fewer than there are headings. Without the rules that makes 9 headings
    // in text and 10 in CSV, where the payoff date takes two columns.
    std::vector<std::string> headings = {"上昇幅", "金利", "翌回の返済額", "最大の返済額", "返済回数"};
    if (csv) {
        headings.insert(headings.end(), {"完済年", "完済月"});
    } else {
        headings.push_back("完済");
    }
    headings.insert(headings.end(), {"総返済額", "利息総額", "総返済額の増加"});
    if (underRules)
        headings.insert(headings.end(), {"未払利息の発生", "未払利息の最大", "最終回の返済額"});
    return headings;
}

// One row's cells after its rise: amounts as the listing shows them, or plain in CSV.
std::vector<std::string> Cells(const StressRow& row, bool underRules, bool csv, const Separators& separators)
{
    // FormatAmount returns code page 932 bytes, so its result is converted here: the cells stay
    // UTF-8 until the whole output is encoded once.
    const auto amount = [&](double value) {
        return csv ? PlainAmount(value) : Cp932ToUtf8(FormatAmount(value, separators));
    };
    // A missing figure becomes an empty cell instead of being left out, or the cells after it
    // would slide under the wrong headings.
    const auto optional = [&](const std::optional<double>& value) { return value ? amount(*value) : std::string(); };
    const ScheduleSummary& summary = row.summary;
    // With no rows there is no payoff date or last payment to show, so those cells stay empty
    // rather than print whatever the summary holds.
    const bool paid = summary.rows > 0;
    std::vector<std::string> cells = {row.rate, optional(row.nextPayment), optional(row.largestPayment),
                                      std::to_string(summary.rows)};
    if (csv) {
        cells.push_back(paid ? std::to_string(summary.lastDate.year) : "");
        cells.push_back(paid ? std::to_string(summary.lastDate.month) : "");
    } else {
        cells.push_back(paid ? DateText(summary.lastDate) : "");
    }
    cells.insert(cells.end(), {amount(summary.totalPaid), amount(summary.interestPaid), optional(row.totalRise)});
    if (underRules) {
        cells.push_back(row.unpaidFrom ? std::to_string(*row.unpaidFrom) : "");
        // Without a rules summary the largest unpaid interest is written as 0, not as an empty
        // cell.
        cells.push_back(amount(summary.rules ? summary.rules->unpaidMax : 0));
        cells.push_back(paid ? amount(summary.lastRowPayment) : "");
    }
    return cells;
}

// Gives one object on a line of its own. An error is tested before `skipped`, so a row with both
// reports the error, and either one ends the object before any figures.
std::string JsonRow(const StressRow& row, bool underRules)
{
    std::string json = "{\"stress\":" + JsonString(row.rise);
    if (row.error)
        return json + ",\"error\":" + JsonString(*row.error) + "}\n";
    if (row.skipped)
        return json + ",\"skipped\":true}\n";
    const ScheduleSummary& summary = row.summary;
    const bool paid = summary.rows > 0;
    // A missing figure is written as null and its key kept, so a reader finds the same keys in
    // each row that has figures.
    const auto optional = [](const std::optional<double>& value) {
        return value ? PlainAmount(*value) : std::string("null");
    };
    json += ",\"rate\":" + JsonString(row.rate) + ",\"next_payment\":" + optional(row.nextPayment) +
            ",\"largest_payment\":" + optional(row.largestPayment) + ",\"rows\":" + std::to_string(summary.rows) +
            ",\"last_year\":" + (paid ? std::to_string(summary.lastDate.year) : "null") +
            ",\"last_month\":" + (paid ? std::to_string(summary.lastDate.month) : "null") +
            ",\"total_paid\":" + PlainAmount(summary.totalPaid) + ",\"interest_paid\":" + PlainAmount(summary.interestPaid) +
            ",\"rise\":" + optional(row.totalRise);
    if (underRules)
        json += ",\"unpaid_from\":" + (row.unpaidFrom ? std::to_string(*row.unpaidFrom) : std::string("null")) +
                ",\"unpaid_max\":" + PlainAmount(summary.rules ? summary.rules->unpaidMax : 0) +
                ",\"last_payment\":" + (paid ? PlainAmount(summary.lastRowPayment) : std::string("null"));
    return json + "}\n";
}

std::string JsonBreakEven(const BreakEven& even)
{
    // The fixed rate opens the object in both outcomes, so a failed comparison still says which
    // rate it was for.
    std::string json = "{\"fixed\":" + JsonString(even.fixed);
    if (even.error)
        return json + ",\"error\":" + JsonString(*even.error) + "}\n";
    // When no rise makes the fixed rate win, the three break-even keys are null while the fixed
    // total is still written. A rise of 0 thousandths counts as found, because the test is for a
    // value and not for non-zero.
    const bool found = even.thousandths.has_value();
    return json + ",\"fixed_total\":" + PlainAmount(even.fixedTotal) + ",\"break_even\":" +
           (found ? JsonString(ThousandthsText(*even.thousandths)) : "null") +
           ",\"break_even_rate\":" + (found ? JsonString(even.rate) : "null") +
           ",\"break_even_total\":" + (found ? PlainAmount(even.total) : "null") + "}\n";
}

// A cell as one CSV field: quoted when it holds the separator (a rate
// written with a decimal comma) or a quote.
std::string CsvField(const std::string& cell)
{
    // A cell 1,5 becomes "1,5" and a cell a"b becomes "a""b": quotes inside are doubled so that a
    // reader can tell them from the closing one. Other cells pass through unchanged.
    if (cell.find_first_of(",\"") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (const char c : cell)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The width of a cell as a terminal shows it: a code page 932 byte a column.
std::size_t Width(const std::string& utf8) { return Utf8ToCp932(utf8).size(); }

// Works in two passes, since a column's width is known only after its widest cell has been
// measured. Widths are counted in code page 932 bytes while the joined text stays UTF-8.
std::string Aligned(const std::vector<std::vector<std::string>>& lines)
{
    std::vector<std::size_t> widths;
    for (const auto& cells : lines)
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Lines differ in length, so the list of widths grows as longer lines turn up; the
            // second pass can then index it for any cell.
            if (widths.size() <= i)
                widths.push_back(0);
            // A row's message runs on past the columns.
            if (cells.size() > 2 || i == 0)
                widths[i] = std::max(widths[i], Width(cells[i]));
        }
    std::string text;
    for (const auto& cells : lines) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::size_t width = Width(cells[i]);
            // Exactly two cells means a rise and its message. Rows with figures have at least nine
            // cells, so the two cannot be confused.
            const bool message = cells.size() == 2 && i == 1;
            // Cells are right-aligned with two spaces between columns: a cell 4 wide in a column
            // of 8 gets 2 + 4 spaces before it. The test of the width also keeps the unsigned
            // subtraction from wrapping round.
            line += (i == 0 ? "" : "  ") + (message || width >= widths[i] ? "" : std::string(widths[i] - width, ' ')) +
                    cells[i];
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace

std::string StressHeading(const StressTable& table)
{
    // Reads the applied rate from the first row, the scenario without a rise, so the table must
    // have at least one row.
    return "金利上昇の比較 " + DateText(table.date) + " (" + std::to_string(table.row) + " 回目の後、適用金利 " +
           table.rows[0].rate + " %)";
}

std::vector<std::vector<std::string>> StressCells(const StressTable& table, const Separators& separators)
{
    // The headings are asked for in their text form, with one payoff column, to match the cells
    // made below with the same flag.
    std::vector<std::vector<std::string>> lines = {Headings(table.underRules, false)};
    for (const StressRow& row : table.rows) {
        std::vector<std::string> cells = {row.rise};
        if (row.error || row.skipped) {
            // Leaves the line at two cells, the form by which Aligned knows a message.
            cells.push_back(row.error ? *row.error : kSkipped);
        } else {
            for (std::string& cell : Cells(row, table.underRules, false, separators))
                cells.push_back(std::move(cell));
        }
        lines.push_back(std::move(cells));
    }
    return lines;
}

std::string StressRowName(const StressTable& table, std::size_t row)
{
    // `row` is used unchecked and must be an index into table.rows.
    const StressRow& shown = table.rows[row];
    if (row == 0)
        return "変動のまま " + shown.rate + " %";
    // A rise typed with its own sign keeps it, and a bare one gets a plus: "1" gives "+1 %",
    // "-0.5" stays "-0.5 %".
    const bool signed_ = shown.rise.starts_with('-') || shown.rise.starts_with('+');
    return (signed_ ? "" : "+") + shown.rise + " % (" + shown.rate + " %)";
}

std::string TotalRiseInWords(const StressTable& table, std::size_t row, const Separators& separators)
{
    const StressRow& shown = table.rows[row];
    if (row == 0)
        return "基準";
    // Empty tells the caller that there is nothing to compare; equal totals give words of their
    // own below, so the two cases stay apart.
    if (shown.error || shown.skipped || !shown.totalRise)
        return {};
    const double rise = *shown.totalRise;
    if (rise == 0)
        return "変わらず";
    // The sign is carried by the last word, so the amount is formatted without it: -5000 becomes
    // 5000 followed by 円減.
    return Cp932ToUtf8(FormatAmount(rise < 0 ? -rise : rise, separators)) + (rise > 0 ? " 円増" : " 円減");
}

std::string BreakEvenSentence(const StressTable& table, const Separators& separators)
{
    // The table's break-even part is read without a test, so call this only when it is there, as
    // StressText does.
    const BreakEven& even = *table.breakEven;
    const std::string fixed = "固定 " + even.fixed + " %";
    if (even.error)
        return fixed + " と比べられません: " + *even.error;
    const std::string against = fixed + " (総返済額 " + Cp932ToUtf8(FormatAmount(even.fixedTotal, separators)) + " 円)";
    const std::string date = DateText(table.date);
    // The limit of 20 % is part of the sentence's fixed text and is not read from the table.
    if (!even.thousandths)
        return against + " は、" + date + " 以降の金利が 20 % 上がっても有利になりません";
    // Zero has to be told apart from a missing value: here the fixed rate costs no more even if
    // the floating rate never rises.
    if (*even.thousandths == 0)
        return against + " は、金利が上がらなくても総返済額が変動のままを超えません";
    // Written as the rates beside it are: with the locale's decimal separator.
    std::string rise = ThousandthsText(*even.thousandths);
    std::replace(rise.begin(), rise.end(), '.', separators.decimal);
    // Under the rules the wording claims only that this is one of the rises at which the fixed
    // rate wins.
    return against + (table.underRules ? " が有利になる上昇の一つは、" : " が有利になるのは、") + date +
           " 以降の金利が " + rise + " % 上がったとき (" + even.rate + " %)";
}

std::string BreakEvenTotal(const StressTable& table, const Separators& separators)
{
    // Like BreakEvenSentence, needs the break-even part to be present; StressText leaves out the
    // line when the result is empty.
    const BreakEven& even = *table.breakEven;
    if (even.error || !even.thousandths)
        return {};
    return (*even.thousandths == 0 ? "変動のままの総返済額 " : "上昇後の総返済額 ") +
           Cp932ToUtf8(FormatAmount(even.total, separators)) + " 円";
}

std::string StressText(const StressTable& table, ListingFormat format, const Separators& separators)
{
    // JSON returns here without Encoded, and its amounts and rates use no locale separators.
    if (format == ListingFormat::JsonLines) {
        std::string json;
        for (const StressRow& row : table.rows)
            json += JsonRow(row, table.underRules);
        if (table.breakEven)
            json += JsonBreakEven(*table.breakEven);
        return json;
    }
    const bool csv = format == ListingFormat::Csv;
    const std::vector<std::string> headings = Headings(table.underRules, csv);
    std::string text;
    if (csv) {
        const auto record = [](const std::vector<std::string>& cells) {
            std::string line;
            for (std::size_t i = 0; i < cells.size(); ++i)
                line += (i == 0 ? "" : ",") + CsvField(cells[i]);
            return line + "\n";
        };
        std::vector<std::string> header = headings;
        // The remarks column is added for CSV alone, after the shared headings; rows with figures
        // leave it empty.
        header.push_back("備考");
        text += record(header);
        for (const StressRow& row : table.rows) {
            std::vector<std::string> cells = {row.rise};
            if (row.error || row.skipped) {
                // Fills the figures with empty fields so that the message lands under the remarks
                // heading: with 10 headings the rise is field 1, fields 2 to 10 are empty and the
                // message is field 11.
                cells.resize(headings.size());
                cells.push_back(row.error ? *row.error : kSkipped);
            } else {
                for (std::string& cell : Cells(row, table.underRules, true, separators))
                    cells.push_back(std::move(cell));
                // An empty remark gives the record as many fields as the header has.
                cells.emplace_back();
            }
            text += record(cells);
        }
        if (const auto& even = table.breakEven) {
            // An error also blanks the three break-even fields, whatever the rise holds, and its
            // text goes to the remarks.
            const bool found = even->thousandths && !even->error;
            // The break-even answer follows as a second table with a header of its own, since its
            // six columns do not match those above.
            text += record({"固定金利", "固定の総返済額", "損益分岐の上昇幅", "損益分岐の金利", "損益分岐の総返済額", "備考"});
            text += record({even->fixed, even->error ? "" : PlainAmount(even->fixedTotal),
                            found ? ThousandthsText(*even->thousandths) : "", found ? even->rate : "",
                            found ? PlainAmount(even->total) : "", even->error ? *even->error : ""});
        }
        return Encoded(text, format);
    }
    text = StressHeading(table) + "\n" + Aligned(StressCells(table, separators));
    if (table.breakEven) {
        text += BreakEvenSentence(table, separators) + "\n";
        // An empty total would otherwise leave a line of two spaces.
        if (const std::string total = BreakEvenTotal(table, separators); !total.empty())
            text += "  " + total + "\n";
    }
    return Encoded(text, format);
}

}  // namespace hensai
