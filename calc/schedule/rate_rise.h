// 金利上昇: what a rising rate does to a scenario. The stress table works
// the scenario out once as it stands and once with each rise added after a
// row; the break-even rise is the rise at that row from which a fixed rate
// would have been the cheaper loan. Every schedule is a whole one, worked
// out as any other; the independent ones on several threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

// The rises as the user gives them: texts read as the rate box reads them.
struct StressInput {
    std::int32_t year = 0;  // the date of the row after which the rises apply
    std::int32_t month = 0;
    std::vector<std::string> rises = DefaultRises();
    std::optional<std::string> fixed = std::nullopt;  // a fixed rate to compare, in per cent

    static std::vector<std::string> DefaultRises() { return {"0.25", "0.5", "1", "1.5", "2", "3"}; }
};

// One schedule of the table: the scenario itself (no rise), or the
// scenario with one rise.
struct StressRow {
    std::string rise;    // "0" for the scenario itself, else as given
    bool skipped = false;  // the rise fell at the last row or after it
    std::optional<std::string> error;  // the message of the error that ended the schedule
    std::string rate;    // the rate in force after the rise (for the scenario, after the row's events)
    std::optional<double> nextPayment;     // the first row's after the rise
    std::optional<double> largestPayment;  // of the rows after it
    ScheduleSummary summary;
    // Total paid less the scenario's: none when the scenario failed, as it
    // then has no total to rise from.
    std::optional<double> totalRise;
    // Under the 5-year rules: the first row after which interest was unpaid.
    std::optional<std::int64_t> unpaidFrom;
    // For a chart, over the rows made: evenly apart, each the first row of a
    // stretch with the largest payment of it, then the last row. From as
    // many as the work asks for (where there are rows enough) to twice that.
    struct Payment {
        std::int64_t row;
        double payment;
    };
    std::vector<Payment> payments;
};

// The fixed rate against the rise at the table's row: the smallest rise in
// thousandths of a per cent (without the 5-year rules; under them one at
// which) that makes the fixed plan the cheaper, none when even 20 % does not.
struct BreakEven {
    std::string fixed;  // the rate as given
    double fixedTotal = 0;
    std::optional<std::int32_t> thousandths;
    std::string rate;   // the rate the rise means
    double total = 0;   // the scenario's total with that rise
    std::optional<std::string> error;  // the message of a schedule's error that ended the search
};

struct StressTable {
    YearMonth date{};
    std::int64_t row = 0;
    bool underRules = false;
    std::vector<StressRow> rows;  // the scenario first, then each rise
    std::optional<BreakEven> breakEven;
};

// How the work is run: on how many threads, stopped when `stop` is set,
// with the rows worked out so far counted into `rowsDone`, and what it
// keeps for a chart.
struct StressWork {
    unsigned threads = 1;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<std::int64_t>* rowsDone = nullptr;
    // Each table row's payments taken for a chart, from as many as this to twice that.
    std::int64_t paymentSamples = 0;
};

// The rows the work comes to, about, for its progress: every schedule's rows.
std::int64_t StressRowsExpected(const LoanTerms& terms, const StressInput& input, unsigned threads);

// Refuses, before any row, a date no row carries, a rise or a fixed rate
// that is no rate (EEventError, EConvertError); then works out every
// schedule. The scenario's own errors before its first row are raised; an
// error in a schedule's rows is its row's. None when stopped.
std::optional<StressTable> StressTableOf(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
                                         const StressInput& input, const StressWork& work);

}  // namespace hensai
