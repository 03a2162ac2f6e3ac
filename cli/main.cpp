// hensai-cli: the repayment listing on the command line, from the same input
// texts the window takes.

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/cp932.h"
#include "calc/errors.h"
#include "calc/events.h"
#include "calc/parse.h"
#include "calc/summary.h"
#include "calc/summary_text.h"
#include "calc/yearly_text.h"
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
    "  --encoding cp932|utf-8                     (cp932)\n"
    "                        of CSV: utf-8 writes UTF-8 with a byte-order mark,\n"
    "                        which spreadsheets take as UTF-8\n"
    "  --prepay Y/M:AMOUNT[:shorten|reduce]\n"
    "                        a prepayment (繰上返済) after the payment of year Y,\n"
    "                        month M: shorten the term (期間短縮型, the default) or\n"
    "                        reduce the payment (返済額軽減型); repeatable\n"
    "  --rate-change Y/M:PERCENT\n"
    "                        a new annual rate (金利変更) after that payment;\n"
    "                        repeatable. AMOUNT and PERCENT read as the window's\n"
    "                        boxes read an integer and the rate\n"
    "  --summary             the totals instead of the listing; with events also\n"
    "                        the schedule without them and what the events save\n"
    "  --yearly              a line per calendar year instead of the listing\n"
    "  -o FILE               write to FILE instead (text then in code page 932);\n"
    "                        a file gets the whole listing or is left as it was;\n"
    "                        - is standard output\n"
    "  -h, --help            this help\n"
    "  -V, --version         the version\n"
    "\n"
    "The rate is read with the locale's decimal separator (LC_ALL, LC_NUMERIC,\n"
    "LANG), as the window reads it; the default is 2.375 written with it.\n";

enum class Format { Text, Csv, JsonLines };

enum class Output { Listing, Summary, Yearly };

struct Options {
    LoanInputs inputs;
    std::vector<EventInput> events;
    Output output = Output::Listing;
    RepaymentMethod method = RepaymentMethod::EqualPrincipal;
    Format format = Format::Text;
    bool cp932 = false;
    bool utf8Csv = false;  // CSV in UTF-8 with a byte-order mark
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

// Control characters in a message (a file name can hold an escape
// sequence) are shown as \xNN, so they cannot act on the terminal.
std::string Printable(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        } else {
            shown += c;
        }
    }
    return shown;
}

void Report(std::string_view message)
{
    std::fprintf(stderr, "%.*s: %s\n", int(kProgram.size()), kProgram.data(), Printable(message).c_str());
}

int UsageError(std::string_view problem)
{
    if (!problem.empty())
        Report(problem);
    std::fprintf(stderr, "Try '%.*s --help' for more information.\n", int(kProgram.size()), kProgram.data());
    return 2;
}

// Help and version go to standard output; one that cannot take them is an error.
int PrintToStandardOutput(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(WithFullStop(EWriteError().what()));
        return 1;
    }
    return 0;
}

enum OptionCode : int {
    kPrincipal = 256,
    kRate,
    kPayments,
    kBorrowYear,
    kBorrowMonth,
    kBorrowDay,
    kFirstYear,
    kFirstMonth,
    kFirstDay,
    kInterval,
    kMethod,
    kFormat,
    kCp932,
    kEncoding,
    kPrepay,
    kRateChange,
    kSummary,
    kYearly,
};

constexpr option kLongOptions[] = {
    {"principal", required_argument, nullptr, kPrincipal},
    {"rate", required_argument, nullptr, kRate},
    {"payments", required_argument, nullptr, kPayments},
    {"borrow-year", required_argument, nullptr, kBorrowYear},
    {"borrow-month", required_argument, nullptr, kBorrowMonth},
    {"borrow-day", required_argument, nullptr, kBorrowDay},
    {"first-year", required_argument, nullptr, kFirstYear},
    {"first-month", required_argument, nullptr, kFirstMonth},
    {"first-day", required_argument, nullptr, kFirstDay},
    {"interval", required_argument, nullptr, kInterval},
    {"method", required_argument, nullptr, kMethod},
    {"format", required_argument, nullptr, kFormat},
    {"cp932", no_argument, nullptr, kCp932},
    {"encoding", required_argument, nullptr, kEncoding},
    {"prepay", required_argument, nullptr, kPrepay},
    {"rate-change", required_argument, nullptr, kRateChange},
    {"summary", no_argument, nullptr, kSummary},
    {"yearly", no_argument, nullptr, kYearly},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// "Y/M:TEXT" with, for a prepayment, an optional ":shorten" or ":reduce";
// the year and month read as the window reads an integer.
std::optional<EventInput> ParseEvent(ScheduleEvent::Kind kind, std::string_view value)
{
    const std::size_t slash = value.find('/');
    const std::size_t colon = value.find(':');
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
        for (const auto& [suffix, mode] : {std::pair{":shorten", PrepaymentMode::Shorten},
                                           std::pair{":reduce", PrepaymentMode::Reduce}}) {
            if (event.text.ends_with(suffix)) {
                event.text.resize(event.text.size() - std::strlen(suffix));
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

// The rate as the window starts with it, written with the locale's decimal
// separator, since a rate is read with that separator.
std::string DefaultRate()
{
    std::string rate = LoanInputs().Riritsu;
    std::replace(rate.begin(), rate.end(), '.', DecimalSeparator());
    return rate;
}

// Parses the command line into options with getopt_long; returns an exit
// status when the program should stop there (help, version, usage error).
std::optional<int> ParseArguments(int argc, char** argv, Options& options)
{
    options.inputs.Riritsu = DefaultRate();
    std::string* const texts[] = {
        &options.inputs.Gankin,    &options.inputs.Riritsu,     &options.inputs.Kaisuu,
        &options.inputs.KariireNen, &options.inputs.KariireTsuki, &options.inputs.KariireHi,
        &options.inputs.SyokaiNen, &options.inputs.SyokaiTsuki, &options.inputs.SyokaiHi,
    };

    // getopt names the program by argv[0] in its messages: ours, not the path.
    std::vector<char*> arguments(argv, argv + argc);
    std::string name(kProgram);
    arguments[0] = name.data();
    optind = 1;
    opterr = 1;
    for (;;) {
        const int code = ::getopt_long(argc, arguments.data(), "ho:V", kLongOptions, nullptr);
        if (code == -1)
            break;
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (code) {
        case 'h':
            return PrintToStandardOutput(kUsage);
        case 'V':
            return PrintToStandardOutput(std::string(kProgram) + " " + HENSAI_VERSION + "\n");
        case 'o':
            options.outputPath = value;
            options.cp932 = true;
            break;
        case kCp932:
            options.cp932 = true;
            break;
        case kEncoding:
            if (value == "utf-8" || value == "UTF-8")
                options.utf8Csv = true;
            else if (value == "cp932" || value == "CP932")
                options.utf8Csv = false;
            else
                return UsageError("--encoding takes cp932 or utf-8, not '" + std::string(value) + "'");
            break;
        case kSummary:
        case kYearly:
            options.output = code == kSummary ? Output::Summary : Output::Yearly;
            break;
        case kPrepay:
        case kRateChange: {
            const auto kind = code == kPrepay ? ScheduleEvent::Kind::Prepayment : ScheduleEvent::Kind::RateChange;
            const auto event = ParseEvent(kind, value);
            if (!event)
                return UsageError(std::string(code == kPrepay ? "--prepay takes Y/M:AMOUNT[:shorten|reduce]"
                                                              : "--rate-change takes Y/M:PERCENT") +
                                  ", not '" + std::string(value) + "'");
            options.events.push_back(*event);
            break;
        }
        case kInterval:
            if (value == "monthly")
                options.inputs.Kubun = RepaymentInterval::Monthly;
            else if (value == "twice-yearly")
                options.inputs.Kubun = RepaymentInterval::TwiceYearly;
            else
                return UsageError("--interval takes monthly or twice-yearly, not '" + std::string(value) + "'");
            break;
        case kMethod:
            if (value == "equal")
                options.method = RepaymentMethod::EqualPrincipal;
            else if (value == "level")
                options.method = RepaymentMethod::LevelPayment;
            else
                return UsageError("--method takes equal or level, not '" + std::string(value) + "'");
            break;
        case kFormat:
            if (value == "text")
                options.format = Format::Text;
            else if (value == "csv")
                options.format = Format::Csv;
            else if (value == "jsonl")
                options.format = Format::JsonLines;
            else
                return UsageError("--format takes text, csv or jsonl, not '" + std::string(value) + "'");
            break;
        default:
            if (code >= kPrincipal && code <= kFirstDay) {
                *texts[code - kPrincipal] = value;
                break;
            }
            return UsageError("");  // getopt has named the problem
        }
    }
    if (optind < argc)
        return UsageError("unexpected argument '" + std::string(arguments[optind]) + "'");
    return std::nullopt;
}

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

void WriteReport(const Options& options)
{
    LoanTerms terms;
    ReadInput(options.inputs, terms);
    const std::vector<ScheduleEvent> events = ReadEvents(options.events, terms);
    const ScheduleStepper stepper = MakeStepper(options.method, terms, events);
    const ListingFormat format = options.Listing();

    if (options.output == Output::Summary) {
        const ScheduleSummary summary = Summarize(stepper);
        std::optional<ScheduleSummary> plain;
        if (!events.empty())
            plain = Summarize(MakeStepper(options.method, terms));
        const std::string text = SummaryText(summary, plain ? &*plain : nullptr, 12 / terms.KubunKaisuu, format,
                                             CurrentSeparators());
        bool given = false;
        WriteOut(options, [&]() -> std::string_view {
            return std::exchange(given, true) ? std::string_view() : std::string_view(text);
        });
        return;
    }
    if (options.output == Output::Yearly) {
        YearlyText years(stepper, RowCount(stepper), format, CurrentSeparators());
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

}  // namespace

int main(int argc, char** argv)
{
    try {
        ReadLocaleSeparators();
        RemoveSaveFilesOnSignals();
        Options options;
        if (const auto status = ParseArguments(argc, argv, options))
            return *status;
        WriteReport(options);
    } catch (const Error& error) {
        Report(WithFullStop(error.what()));
        return 1;
    } catch (const std::exception& error) {
        Report(std::string("unexpected error: ") + error.what());
        return 1;
    } catch (...) {
        Report("unexpected error");
        return 1;
    }
    return 0;
}
