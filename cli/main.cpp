// hensai-cli: the repayment listing on the command line, from the same input
// texts the window takes.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "calc/errors.h"
#include "calc/listing_text.h"
#include "calc/loan_terms.h"
#include "calc/schedule.h"
#include "calc/separators.h"
#include "save/listing_file.h"

namespace {

using namespace hensai;

constexpr std::string_view kProgram = "hensai-cli";

constexpr std::string_view kUsage =
    "usage: hensai-cli [options]\n"
    "\n"
    "Prints the repayment listing for the loan's terms. Each value is taken as\n"
    "the raw text of the window's input box, and defaults to its starting text.\n"
    "\n"
    "  --principal TEXT      borrowed amount in yen (10000000)\n"
    "  --rate TEXT           annual interest rate in percent (2.375)\n"
    "  --payments TEXT       number of payments (120)\n"
    "  --borrow-year TEXT    borrowing date (2005 8 30)\n"
    "  --borrow-month TEXT\n"
    "  --borrow-day TEXT\n"
    "  --first-year TEXT     first payment date (2005 9 25)\n"
    "  --first-month TEXT\n"
    "  --first-day TEXT\n"
    "  --interval monthly|twice-yearly            (monthly)\n"
    "  --method equal|level  equal principal (元金均等返済) or level payments\n"
    "                        (元利均等返済) (equal)\n"
    "  --format text|csv|jsonl                    (text)\n"
    "                        text: the listing, UTF-8 with LF;\n"
    "                        csv: a header record and a record per row, code\n"
    "                        page 932 with CR LF, as the window saves it;\n"
    "                        jsonl: a JSON object per row, UTF-8 with LF. Amounts\n"
    "                        are whole yen; beyond 2^53 (9,007,199,254,740,992)\n"
    "                        they lose precision in JavaScript's numbers\n"
    "  --cp932               text in code page 932 with CR LF, as the window saves\n"
    "  -o FILE               write to FILE instead (text then in code page 932)\n"
    "  --help, --version\n";

enum class Format { Text, Csv, JsonLines };

struct Options {
    LoanInputs inputs;
    RepaymentMethod method = RepaymentMethod::EqualPrincipal;
    Format format = Format::Text;
    bool cp932 = false;
    std::optional<std::string> outputPath;

    ListingFormat Listing() const
    {
        switch (format) {
        case Format::Csv:
            return ListingFormat::Csv;
        case Format::JsonLines:
            return ListingFormat::JsonLines;
        case Format::Text:
            break;
        }
        return cp932 ? ListingFormat::TextCp932 : ListingFormat::TextUtf8;
    }
};

int UsageError(std::string_view problem)
{
    std::fprintf(stderr, "%.*s: %.*s\n%.*s", int(kProgram.size()), kProgram.data(), int(problem.size()),
                 problem.data(), int(kUsage.size()), kUsage.data());
    return 2;
}

// Parses the command line into options; returns an exit status when the
// program should stop there (help, version, usage error).
std::optional<int> ParseArguments(int argc, char** argv, Options& options)
{
    const std::map<std::string_view, std::string*> texts = {
        {"--principal", &options.inputs.Gankin},
        {"--rate", &options.inputs.Riritsu},
        {"--payments", &options.inputs.Kaisuu},
        {"--borrow-year", &options.inputs.KariireNen},
        {"--borrow-month", &options.inputs.KariireTsuki},
        {"--borrow-day", &options.inputs.KariireHi},
        {"--first-year", &options.inputs.SyokaiNen},
        {"--first-month", &options.inputs.SyokaiTsuki},
        {"--first-day", &options.inputs.SyokaiHi},
    };

    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        std::optional<std::string_view> inlineValue;
        if (name.starts_with("--")) {
            if (const auto eq = name.find('='); eq != std::string_view::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        }

        if (name == "--help") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
        if (name == "--version") {
            std::printf("%.*s %s\n", int(kProgram.size()), kProgram.data(), HENSAI_VERSION);
            return 0;
        }
        if (name == "--cp932") {
            options.cp932 = true;
            continue;
        }

        const bool takesValue = texts.contains(name) || name == "--interval" || name == "--method" ||
                                name == "--format" || name == "-o";
        if (!takesValue)
            return UsageError("unknown option '" + std::string(name) + "'");
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return UsageError("option '" + std::string(name) + "' needs a value");
        }

        if (const auto text = texts.find(name); text != texts.end()) {
            *text->second = value;
        } else if (name == "--interval") {
            if (value == "monthly")
                options.inputs.Kubun = RepaymentInterval::Monthly;
            else if (value == "twice-yearly")
                options.inputs.Kubun = RepaymentInterval::TwiceYearly;
            else
                return UsageError("--interval takes monthly or twice-yearly");
        } else if (name == "--method") {
            if (value == "equal")
                options.method = RepaymentMethod::EqualPrincipal;
            else if (value == "level")
                options.method = RepaymentMethod::LevelPayment;
            else
                return UsageError("--method takes equal or level");
        } else if (name == "--format") {
            if (value == "text")
                options.format = Format::Text;
            else if (value == "csv")
                options.format = Format::Csv;
            else if (value == "jsonl")
                options.format = Format::JsonLines;
            else
                return UsageError("--format takes text, csv or jsonl");
        } else {
            options.outputPath = value;
            options.cp932 = true;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    ReadLocaleSeparators();

    Options options;
    if (const auto status = ParseArguments(argc, argv, options))
        return *status;

    try {
        LoanTerms terms;
        ReadInput(options.inputs, terms);
        const ScheduleStepper stepper = MakeStepper(options.method, terms);

        ListingText text(stepper, RowCount(stepper), CurrentSeparators(), options.Listing());
        if (options.outputPath) {
            WriteListingFile(*options.outputPath, [&] { return text.Next(); });
        } else {
            // A larger pipe means fewer switches to the reader; refused is fine too.
            ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
            for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next())
                WriteAll(STDOUT_FILENO, piece);
        }
        // Whatever the listing held before a failure stays written.
        if (text.Error())
            std::rethrow_exception(text.Error());
    } catch (const Error& error) {
        const std::string message = WithFullStop(error.what());
        std::fprintf(stderr, "%.*s: %s\n", int(kProgram.size()), kProgram.data(), message.c_str());
        return 1;
    }
    return 0;
}
