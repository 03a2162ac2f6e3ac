#include "cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <string_view>
#include <utility>

#include "calc/number/errors.h"
#include "calc/schedule/summary.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"
#include "calc/text/cp932.h"
#include "calc/text/rate_rise_text.h"
#include "calc/text/report.h"
#include "calc/text/summary_text.h"
#include "calc/text/yearly_text.h"
#include "cli/progress.h"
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

// Whether the output may leave the terminal to a progress line meanwhile:
// not while it streams to the terminal itself or to another program (a
// pager draws on the terminal too).
bool ShowsProgressWhileWriting(const Options& options)
{
    if (options.outputPath && *options.outputPath != "-")
        return true;
    struct stat status {};
    return ::fstat(STDOUT_FILENO, &status) == 0 && !S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode) &&
           ::isatty(STDOUT_FILENO) == 0;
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
        if (options.costs.Given())
            throw EEventError("借入可能額と返済回数は諸費用なしでのみ求められます");
        const std::string text = SolveReport(*options.solve == Solve::Principal, options.step, terms,
                                              ReadBudget(options.budget), options.Listing(), CurrentSeparators());
        WriteOut(options, Once(text));
        return;
    }
    // Costs added to the loan enlarge the principal everything is worked out on.
    const BorrowerFigures borrower = ReadBorrower(options.costs, options.birth, options.inputs, terms);
    if (options.stress) {
        StressWork work;
        work.threads = std::max(1u, std::thread::hardware_concurrency());
        const auto table = StressTableOf(options.method, terms, scenario, *options.stress, work);
        const std::string text = StressText(*table, options.Listing(), CurrentSeparators());
        WriteOut(options, Once(text));
        return;
    }
    const ScheduleStepper stepper = MakeScenario(options.method, terms, scenario);
    const ListingFormat format = options.Listing();
    std::optional<DeductionPlan> deduction;
    if (options.deduction)
        deduction = ReadDeduction(*options.deduction, terms, ParseInteger(options.inputs.KariireNen));

    if (options.output == Output::Summary) {
        SummaryBytes text = [&] {
            // Cleared before the summary is written.
            const TerminalProgress progress(true);
            return SummaryReport(options.method, terms, scenario, stepper, deduction, options.budget, borrower, format,
                                 CurrentSeparators());
        }();
        WriteOut(options, [&text] { return text.Next(); });
        return;
    }
    const TerminalProgress progress(ShowsProgressWhileWriting(options));
    RowProgress::Expect(RowCount(stepper));
    if (options.output == Output::Yearly) {
        YearlyText years(stepper, RowCount(stepper), format, CurrentSeparators(), deduction, borrower.birth);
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
