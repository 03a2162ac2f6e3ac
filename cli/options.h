// hensai-cli's command line: the loan's texts, the events, what to write
// and where.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/rate_rise.h"
#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/solve.h"
#include "calc/schedule/schedule.h"
#include "calc/terms/loan_terms.h"
#include "calc/text/listing_text.h"

namespace hensai::cli {

enum class Format { Text, Csv, JsonLines };

enum class Output { Listing, Summary, Yearly };

// --solve: what is asked backwards.
enum class Solve { Principal, Payments };

struct Options {
    LoanInputs inputs;
    std::vector<EventInput> events;
    std::optional<BonusInput> bonus;
    bool fiveYearRule = false;
    std::optional<DeductionInput> deduction;  // 住宅ローン控除
    CostsInput costs;                         // 諸費用, and 実質金利 without them
    std::optional<BirthInput> birth;
    std::optional<Solve> solve;
    std::optional<StressInput> stress;  // 金利上昇の比較, with the fixed rate to compare
    BudgetInput budget;
    std::string step = "10000";  // the principal's step, a box's text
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

// Parses the command line into options with getopt_long; returns an exit
// status when the program should stop there (help, version, usage error).
std::optional<int> ParseArguments(int argc, char** argv, Options& options);

}  // namespace hensai::cli
