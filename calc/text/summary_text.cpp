#include "calc/text/summary_text.h"

#include <utility>
#include <vector>

#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "calc/schedule/events.h"
#include "calc/number/extended.h"

namespace hensai {

namespace {

bool InCp932(ListingFormat format) { return format == ListingFormat::TextCp932 || format == ListingFormat::Csv; }

// UTF-8 text in the format's encoding, each line ended as the format ends it.
std::string Encoded(const std::string& utf8, ListingFormat format)
{
    if (!InCp932(format))
        return utf8;
    std::string crlf;
    for (const char c : utf8) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return Utf8ToCp932(crlf);
}

std::string Padded(std::string text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

using Lines = std::vector<std::pair<std::string, std::string>>;  // heading, value (UTF-8)

// The figures of one schedule: in the text amounts as the listing shows
// them, in CSV as plain whole yen.
Lines Figures(const ScheduleSummary& summary, bool csv, const Separators& separators)
{
    const auto amount = [&](double value) {
        return csv ? PlainAmount(value) : Cp932ToUtf8(FormatAmount(value, separators));
    };
    Lines figures = {{"返済回数", std::to_string(summary.rows) + (csv ? "" : " 回")}};
    if (csv) {
        figures.emplace_back("完済年", std::to_string(summary.lastDate.year));
        figures.emplace_back("完済月", std::to_string(summary.lastDate.month));
    } else {
        figures.emplace_back("完済", DateText(summary.lastDate));
    }
    figures.emplace_back("総返済額", amount(summary.totalPaid));
    figures.emplace_back("利息総額", amount(summary.interestPaid));
    figures.emplace_back("繰上返済額", amount(summary.prepaid));
    if (summary.firstPayment) {
        figures.emplace_back("当初の返済額", amount(*summary.firstPayment));
        figures.emplace_back("最後の返済額", amount(*summary.finalPayment));
    }
    return figures;
}

std::string JsonFigures(const ScheduleSummary& summary)
{
    std::string json = "\"rows\":" + std::to_string(summary.rows) + ",\"last_year\":" +
                       std::to_string(summary.lastDate.year) + ",\"last_month\":" +
                       std::to_string(summary.lastDate.month) + ",\"total_paid\":" + PlainAmount(summary.totalPaid) +
                       ",\"interest_paid\":" + PlainAmount(summary.interestPaid) +
                       ",\"prepaid\":" + PlainAmount(summary.prepaid);
    const auto payment = [](const std::optional<double>& value) {
        return value ? PlainAmount(*value) : std::string("null");
    };
    return json + ",\"first_payment\":" + payment(summary.firstPayment) +
           ",\"final_payment\":" + payment(summary.finalPayment);
}

std::string EventKind(const ScheduleEvent& event)
{
    return event.kind == ScheduleEvent::Kind::Prepayment ? "繰上返済" : "金利変更";
}

}  // namespace

std::string SummaryText(const ScheduleSummary& summary, const ScheduleSummary* plain, std::int32_t monthsPerRow,
                        ListingFormat format, const Separators& separators)
{
    const ScheduleSavings saved = plain ? SavingsOf(summary, *plain, monthsPerRow) : ScheduleSavings{};
    if (format == ListingFormat::JsonLines) {
        std::string json = "{" + JsonFigures(summary);
        if (plain) {
            json += ",\"plain\":{" + JsonFigures(*plain) + "},\"saved\":{\"interest\":" +
                    PlainAmount(saved.interest) + ",\"rows\":" + std::to_string(saved.rows) +
                    ",\"years\":" + std::to_string(saved.years) + ",\"months\":" +
                    std::to_string(saved.months) + ",\"total\":" + PlainAmount(saved.total) +
                    "},\"skipped\":[";
            for (std::size_t i = 0; i < summary.skipped.size(); ++i) {
                const ScheduleEvent& event = summary.skipped[i];
                json += std::string(i ? "," : "") + "{\"kind\":\"" +
                        (event.kind == ScheduleEvent::Kind::Prepayment ? "prepayment" : "rate_change") +
                        "\",\"year\":" + std::to_string(event.date.year) +
                        ",\"month\":" + std::to_string(event.date.month) + "}";
            }
            json += "]";
        }
        return json + "}\n";
    }

    const bool csv = format == ListingFormat::Csv;
    Lines lines = Figures(summary, csv, separators);
    if (plain) {
        const std::string prefix = csv ? "繰上返済・金利変更なしの" : "  ";
        if (!csv)
            lines.emplace_back("繰上返済・金利変更なしの場合:", "");
        for (const auto& [name, value] : Figures(*plain, csv, separators))
            lines.emplace_back(prefix + name, value);
        const auto amount = [&](double difference) {
            return csv ? PlainAmount(difference) : Cp932ToUtf8(FormatAmount(difference, separators));
        };
        lines.emplace_back("利息軽減額", amount(saved.interest));
        lines.emplace_back("短縮期間", csv ? std::to_string(saved.rows)
                                          : std::to_string(saved.rows) + " 回 (" + std::to_string(saved.years) +
                                                " 年 " + std::to_string(saved.months) + " か月)");
        lines.emplace_back("総返済額の差", amount(saved.total));
        for (const ScheduleEvent& event : summary.skipped)
            lines.emplace_back("適用されなかった" + EventKind(event), DateText(event.date));
    }

    std::string text = csv ? "項目,値\n" : "";
    for (const auto& [name, value] : lines) {
        if (csv) {
            text += name + "," + value + "\n";
        } else if (value.empty()) {
            text += name + "\n";
        } else {
            // Headings padded to 24 bytes of code page 932, values right-aligned in 16.
            const std::size_t width = Utf8ToCp932(name).size();
            text += name + std::string(width < 24 ? 24 - width : 1, ' ') + Padded(value, 16) + "\n";
        }
    }
    return Encoded(text, format);
}

std::string YearlyHeader(ListingFormat format)
{
    switch (format) {
    case ListingFormat::JsonLines:
        return {};
    case ListingFormat::Csv:
        return Encoded("年,返済額,利息,元金,繰上返済,年末残高\n", format);
    default:
        return Encoded("    年      返済額        利息        元金    繰上返済    年末残高\n", format);
    }
}

std::string YearlyLine(const YearRecord& year, ListingFormat format, const Separators& separators)
{
    const double amounts[] = {year.paid, year.interest, year.principal, year.prepaid, year.balance};
    std::string line;
    switch (format) {
    case ListingFormat::JsonLines: {
        static const char* const keys[] = {"paid", "interest", "principal", "prepaid", "balance"};
        line = "{\"year\":" + std::to_string(year.year);
        for (int i = 0; i < 5; ++i)
            line += ",\"" + std::string(keys[i]) + "\":" + PlainAmount(amounts[i]);
        return line + "}\n";
    }
    case ListingFormat::Csv:
        line = std::to_string(year.year);
        for (const double amount : amounts)
            line += "," + PlainAmount(amount);
        return line + "\r\n";
    default:
        line = Padded(std::to_string(year.year), 6);
        for (const double amount : amounts)
            line += Padded(FormatAmount(amount, separators), 12);
        return format == ListingFormat::TextCp932 ? line + "\r\n" : Cp932ToUtf8(line) + "\n";
    }
}

}  // namespace hensai
