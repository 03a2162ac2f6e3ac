#include "cli/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "calc/schedule/summary.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"
#include "calc/text/cp932.h"
#include "calc/text/summary_text.h"
#include "calc/text/yearly_text.h"
#include "save/listing_file.h"

namespace hensai::cli {

namespace {

// Writes what `next` gives, a piece at a time, where the options say: a
// file named with -o gets all of it or nothing, standard output what came
// before an error too.
void WriteOut(const Options& options, const ListingBytes& bytes)
{
    // CSV in UTF-8: the code page 932 pieces, whole lines each, converted.
    std::string converted;
    bool marked = false;
    const ListingBytes utf8 = [&]() -> std::string_view {
        const std::string_view piece = bytes();
        if (piece.empty())
            return piece;
        converted = std::exchange(marked, true) ? "" : "\xEF\xBB\xBF";
        converted += Cp932ToUtf8(piece);
        return converted;
    };
    const ListingBytes& next = options.utf8Csv && options.format == Format::Csv ? utf8 : bytes;
    if (options.outputPath && *options.outputPath != "-") {
        WriteListingFile(*options.outputPath, next);
        return;
    }
    // A larger pipe means fewer switches to the reader; refused is fine too.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    for (std::string_view piece = next(); !piece.empty(); piece = next())
        WriteAll(STDOUT_FILENO, piece);
}

// The answer of --solve, in the summary's style.
std::string SolveText(const Options& options, const LoanTerms& terms, const Budget& budget, ListingFormat format)
{
    const Separators separators = CurrentSeparators();
    const auto yen = [&](double value) { return Cp932ToUtf8(FormatAmount(value, separators)); };
    const auto tenths = [](std::int64_t value) {
        return std::to_string(value / 10) + "." + std::to_string(value % 10) + " %";
    };
    std::vector<std::pair<std::string, std::string>> lines;
    std::string json;
    if (*options.solve == Solve::Principal) {
        std::int32_t step = 0;
        try {
            step = ParseInteger(options.step);
        } catch (const EConvertError&) {
            throw EConvertError("--step '" + options.step + "' は整数ではありません");
        }
        if (step < 1)
            throw EEventError("--step " + std::to_string(step) + " は 1 円以上ではありません");
        const PrincipalAnswer answer = SolvePrincipal(terms, budget, step);
        json = "{\"solve\":\"principal\",\"budget\":" + std::to_string(budget.monthly) + ",\"principal\":" +
               (answer.principal ? std::to_string(*answer.principal) : "null") + ",\"payment\":" +
               (answer.principal ? PlainAmount(answer.payment) : "null") + ",\"burden_tenths\":" +
               (answer.burdenTenths ? std::to_string(*answer.burdenTenths) : "null") + "}\n";
        if (answer.principal) {
            lines = {{"借入可能額", yen(static_cast<double>(*answer.principal))},
                     {"毎月の返済額", yen(answer.payment)},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))}};
            if (answer.burdenTenths)
                lines.emplace_back("返済負担率", tenths(*answer.burdenTenths));
        } else {
            lines = {{"借入可能額", "なし"},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))},
                     {"理由", "最小の " + yen(step) + " 円でも毎月の返済額 " + yen(answer.payment) + " 円が予算を超えます"}};
        }
    } else {
        const PaymentsAnswer answer = SolvePayments(terms, budget);
        json = "{\"solve\":\"payments\",\"budget\":" + std::to_string(budget.monthly) + ",\"payments\":" +
               (answer.payments ? std::to_string(*answer.payments) : "null") + ",\"last_year\":" +
               (answer.payments ? std::to_string(answer.last.year) : "null") + ",\"last_month\":" +
               (answer.payments ? std::to_string(answer.last.month) : "null") + ",\"payment\":" +
               (answer.payments ? PlainAmount(answer.payment) : "null") + "}\n";
        if (answer.payments) {
            lines = {{"返済回数", std::to_string(*answer.payments) + " 回"},
                     {"完済", DateText(answer.last)},
                     {"毎月の返済額", yen(answer.payment)},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))}};
        } else {
            lines = {{"返済回数", "なし"},
                     {"毎月の予算", yen(static_cast<double>(budget.monthly))},
                     {"理由", "最長の " + std::to_string(terms.Kaisuu) + " 回でも毎月の返済額 " + yen(answer.payment) +
                                  " 円が予算を超えます"}};
        }
    }
    if (format == ListingFormat::JsonLines)
        return json;
    const bool csv = format == ListingFormat::Csv;
    std::string text = csv ? "項目,値\n" : "";
    for (const auto& [name, value] : lines) {
        if (csv) {
            text += name + "," + value + "\n";
        } else {
            const std::size_t width = Utf8ToCp932(name).size();
            const std::size_t shown = Utf8ToCp932(value).size();
            text += name + std::string(width < 24 ? 24 - width : 1, ' ') + std::string(shown < 16 ? 16 - shown : 0, ' ') +
                    value + "\n";
        }
    }
    if (format == ListingFormat::TextUtf8)
        return text;
    std::string crlf;
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return Utf8ToCp932(crlf);
}

// What a string of bytes gives, once.
ListingBytes Once(const std::string& text)
{
    auto given = std::make_shared<bool>(false);
    return [&text, given]() -> std::string_view {
        return std::exchange(*given, true) ? std::string_view() : std::string_view(text);
    };
}

}  // namespace

void WriteReport(const Options& options)
{
    LoanTerms terms;
    ReadInput(options.inputs, terms);
    const ScenarioInput scenario{options.events, options.bonus, options.fiveYearRule};
    if (options.solve) {
        CheckSolvable(options.method, terms, scenario);
        const std::string text = SolveText(options, terms, ReadBudget(options.budget), options.Listing());
        WriteOut(options, Once(text));
        return;
    }
    const ScheduleStepper stepper = MakeScenario(options.method, terms, scenario);
    const bool withEvents = !options.events.empty();
    const ListingFormat format = options.Listing();
    std::optional<DeductionPlan> deduction;
    if (options.deduction)
        deduction = ReadDeduction(*options.deduction, terms, ParseInteger(options.inputs.KariireNen));

    if (options.output == Output::Summary) {
        const ScheduleSummary summary = Summarize(stepper);
        std::optional<ScheduleSummary> plain;
        if (withEvents)
            plain = Summarize(MakeStepper(options.method, terms));
        std::string text = SummaryText(summary, plain ? &*plain : nullptr, 12 / terms.KubunKaisuu, format,
                                       CurrentSeparators());
        // With refinances, the same scenario without them beside it.
        if (HasRefinances(scenario)) {
            const ScheduleStepper without = MakeScenario(options.method, terms, WithoutRefinances(scenario));
            const std::string block =
                RefinanceText(CompareRefinance(stepper, summary, without, Summarize(without)), format, CurrentSeparators());
            if (format == ListingFormat::JsonLines)
                text.insert(text.rfind('}'), "," + block);
            else
                text += block;
        }
        // With an income, the plan's burden ratio: level payments only.
        if (!options.budget.income.empty()) {
            const Budget budget = ReadBudget(options.budget);
            std::optional<std::int64_t> burden;
            if (summary.firstPayment) {
                double yearly = Store(Mul(terms.KubunKaisuu, *summary.firstPayment));
                if (summary.bonus && summary.bonus->monthlyPayment)
                    yearly = Store(Add(Mul(12, *summary.bonus->monthlyPayment), Mul(2, summary.bonus->payment)));
                burden = BurdenTenths(*budget.income, yearly, budget.otherRepayments);
            }
            if (format == ListingFormat::JsonLines) {
                text.insert(text.rfind('}'),
                            ",\"burden_tenths\":" + (burden ? std::to_string(*burden) : std::string("null")));
            } else if (burden) {
                const std::string value = std::to_string(*burden / 10) + "." + std::to_string(*burden % 10) + " %";
                const std::string line = format == ListingFormat::Csv
                                             ? "返済負担率," + value + "\n"
                                             : "返済負担率" + std::string(14, ' ') + std::string(16 - value.size(), ' ') +
                                                   value + "\n";
                text += format == ListingFormat::TextUtf8 ? line : Utf8ToCp932(line.substr(0, line.size() - 1) + "\r\n");
            }
        }
        if (deduction) {
            std::optional<std::int64_t> plainTotal;
            if (withEvents)
                plainTotal = SummarizeDeduction(MakeStepper(options.method, terms), *deduction).total;
            const std::string block =
                DeductionText(SummarizeDeduction(stepper, *deduction), plainTotal, format, CurrentSeparators());
            // JSON: one more key of the one object.
            if (format == ListingFormat::JsonLines)
                text.insert(text.rfind('}'), "," + block);
            else
                text += block;
        }
        bool given = false;
        WriteOut(options, [&]() -> std::string_view {
            return std::exchange(given, true) ? std::string_view() : std::string_view(text);
        });
        return;
    }
    if (options.output == Output::Yearly) {
        YearlyText years(stepper, RowCount(stepper), format, CurrentSeparators(), deduction);
        WriteOut(options, [&years] { return years.Next(); });
        return;
    }
    ListingText text(stepper, RowCount(stepper), CurrentSeparators(), format);
    const bool toFile = options.outputPath && *options.outputPath != "-";
    WriteOut(options, [&] {
        const std::string_view piece = text.Next();
        // A file gets the whole listing or nothing.
        if (toFile && piece.empty() && text.Error())
            std::rethrow_exception(text.Error());
        return piece;
    });
    // Standard output has the rows before the failure.
    if (text.Error())
        std::rethrow_exception(text.Error());
}

}  // namespace hensai::cli
