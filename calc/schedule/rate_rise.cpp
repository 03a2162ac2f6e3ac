#include "calc/schedule/rate_rise.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/terms/parse.h"

namespace hensai {

namespace {

// The break-even search's range, in thousandths of a per cent: up to 20 %.
constexpr std::int32_t kHighestRise = 20000;
// Halvings of that range until one thousandth is left.
constexpr int kHalvings = 15;

// What one whole schedule comes to, measured from the table's row on.
struct Run {
    ScheduleSummary summary;
    std::optional<std::string> error;
    bool riseSkipped = false;
    std::string rate;  // after the rise, or after the row's events without one
    RateDecimal rateAfterRow;  // the rate in force after the row's events
    std::optional<double> nextPayment;
    std::optional<double> largestPayment;
    std::optional<std::int64_t> unpaidFrom;
};

bool Stopped(const StressWork& work) { return work.stop != nullptr && work.stop->load(std::memory_order_relaxed); }

Run RunOf(const ScheduleStepper& stepper, std::int64_t row, const StressWork& work)
{
    Run run;
    ScheduleTotals totals(stepper);
    ScheduleState state = Start(stepper);
    // Rows are counted into the shared progress a stretch at a time.
    constexpr std::int64_t kStretch = 4096;
    std::int64_t rows = 0;
    const auto count = [&] {
        if (work.rowsDone != nullptr)
            work.rowsDone->fetch_add(rows, std::memory_order_relaxed);
        rows = 0;
    };
    std::optional<RateDecimal> rateAfterRow;
    try {
        RunRowsWhile(
            stepper, state, RowCount(stepper) + 1,
            [&] {
                if (++rows == kStretch)
                    count();
                return !Stopped(work);
            },
            [&](const auto& made) {
                totals.Row(made);
                if (made.number > row) {
                    if (!run.nextPayment) {
                        run.nextPayment = made.payment;
                        // Before the row is made the state is the one after the row before's events.
                        rateAfterRow = RateInForce(stepper, state);
                    }
                    run.largestPayment = std::max(run.largestPayment.value_or(made.payment), made.payment);
                }
                if constexpr (requires { made.unpaid; }) {
                    if (made.unpaid > 0 && !run.unpaidFrom)
                        run.unpaidFrom = made.number;
                }
            },
            [&](const EventOutcome& outcome) {
                totals.Event(outcome);
                if (outcome.event->stress) {
                    run.riseSkipped = !outcome.applied;
                    run.rate = outcome.event->rateText;
                }
            });
    } catch (const Error& error) {
        run.error = error.what();
    }
    count();
    totals.PaymentInForce(state.payment);
    run.summary = totals.Summary();
    run.rateAfterRow = rateAfterRow ? *rateAfterRow : RateInForce(stepper, state);
    if (run.rate.empty())
        run.rate = RateText(run.rateAfterRow);
    return run;
}

// Runs job(0) … job(count − 1) on up to `threads` threads; what a job
// raises is raised here once all have ended.
template <typename Job>
void RunAll(std::size_t count, unsigned threads, const Job& job)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto worker = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                job(i);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < std::min<std::size_t>(threads, count); ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

// A rise of t thousandths of a per cent, as a decimal of three places.
RateDecimal RiseOfThousandths(std::int32_t t) { return RateDecimal{false, t == 0 ? "" : std::to_string(t), -3}; }

// How many levels of the search are worked out at once: all the mids the
// next levels may ask for, as many as there are threads.
int LevelsAtOnce(unsigned threads)
{
    int levels = 1;
    while (levels < 4 && (2u << levels) - 1 <= threads)
        ++levels;
    return levels;
}

// The mids the bisection from lo and hi may ask for in its next `levels` halvings.
void MidsAhead(std::int32_t lo, std::int32_t hi, int levels, std::vector<std::int32_t>& mids)
{
    if (levels == 0 || hi - lo <= 1)
        return;
    const std::int32_t mid = (lo + hi) / 2;
    mids.push_back(mid);
    MidsAhead(lo, mid, levels - 1, mids);
    MidsAhead(mid, hi, levels - 1, mids);
}

}  // namespace

std::int64_t StressRowsExpected(const LoanTerms& terms, const StressInput& input)
{
    std::int64_t schedules = 1 + static_cast<std::int64_t>(input.rises.size());
    if (input.fixed) {
        const int levels = LevelsAtOnce(std::max(1u, std::thread::hardware_concurrency()));
        schedules += 2 + (kHalvings + levels - 1) / levels * ((std::int64_t{1} << levels) - 1);
    }
    return schedules * std::max<std::int64_t>(terms.Kaisuu, 0);
}

std::optional<StressTable> StressTableOf(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
                                         const StressInput& input, const StressWork& work)
{
    const ScheduleStepper own = MakeScenario(method, terms, scenario);
    StressTable table;
    table.date = {input.year, input.month};
    const auto row = RowOfDate(terms, input.year, input.month);
    if (!row)
        throw EEventError(StressName(input.year, input.month) + ": この年月の返済はありません");
    table.row = *row;
    table.underRules = UnderRules(own);
    std::vector<RateDecimal> rises;
    for (const std::string& rise : input.rises) {
        try {
            rises.push_back(ParseRateDecimal(rise));
        } catch (const EConvertError&) {
            throw EConvertError(StressName(input.year, input.month) + " の上昇幅 '" + rise + "' は浮動小数点数ではありません");
        }
    }
    if (input.fixed) {
        try {
            ParseReal(*input.fixed);
        } catch (const EConvertError&) {
            throw EConvertError("固定金利 '" + *input.fixed + "' は浮動小数点数ではありません");
        }
    }
    const auto stressed = [&](const RateDecimal& rise) {
        ScenarioInput with = scenario;
        with.stressRise = StressRise{input.year, input.month, rise};
        return MakeScenario(method, terms, with);
    };

    // The table's schedules, the fixed plan and the search's highest rise: all independent.
    std::vector<ScheduleStepper> steppers = {own};
    for (const RateDecimal& rise : rises)
        steppers.push_back(stressed(rise));
    const std::size_t tableRows = steppers.size();
    std::optional<std::string> fixedError;
    if (input.fixed) {
        ScenarioInput fixedPlan;
        for (const EventInput& event : scenario.events)
            if (event.kind == ScheduleEvent::Kind::Prepayment)
                fixedPlan.events.push_back(event);
        fixedPlan.bonus = scenario.bonus;
        try {
            LoanTerms fixedTerms = terms;
            ReadRate(*input.fixed, fixedTerms);
            steppers.push_back(MakeScenario(method, fixedTerms, fixedPlan));
        } catch (const Error& error) {
            fixedError = error.what();
        }
        steppers.push_back(stressed(RiseOfThousandths(kHighestRise)));
    }
    std::vector<Run> runs(steppers.size());
    RunAll(steppers.size(), work.threads, [&](std::size_t i) { runs[i] = RunOf(steppers[i], *row, work); });
    if (Stopped(work))
        return std::nullopt;

    const Run& base = runs[0];
    for (std::size_t i = 0; i < tableRows; ++i) {
        const Run& run = runs[i];
        StressRow shown;
        shown.rise = i == 0 ? "0" : input.rises[i - 1];
        shown.error = run.error;
        shown.skipped = run.riseSkipped;
        shown.rate = run.rate;
        shown.nextPayment = run.nextPayment;
        shown.largestPayment = run.largestPayment;
        shown.summary = run.summary;
        shown.totalRise = Store(Sub(run.summary.totalPaid, base.summary.totalPaid));
        shown.unpaidFrom = run.unpaidFrom;
        table.rows.push_back(std::move(shown));
    }
    if (!input.fixed)
        return table;

    BreakEven& even = table.breakEven.emplace();
    even.fixed = *input.fixed;
    const Run* fixedRun = fixedError ? nullptr : &runs[tableRows];
    const Run& highest = runs.back();
    if (fixedError || fixedRun->error) {
        even.error = "固定金利 " + *input.fixed + " %: " + (fixedError ? *fixedError : *fixedRun->error);
        return table;
    }
    even.fixedTotal = fixedRun->summary.totalPaid;
    std::map<std::int32_t, Run> totals;
    const auto failed = [&](const Run& run) {
        if (run.error)
            even.error = *run.error;
        return run.error.has_value();
    };
    if (failed(base))
        return table;
    std::optional<std::int32_t> found;
    if (base.summary.totalPaid >= even.fixedTotal) {
        found = 0;
        totals[0] = base;
    } else if (!failed(highest) && !(highest.summary.totalPaid < even.fixedTotal)) {
        totals[kHighestRise] = highest;
        std::int32_t lo = 0;
        std::int32_t hi = kHighestRise;
        const int levels = LevelsAtOnce(work.threads);
        while (hi - lo > 1) {
            std::vector<std::int32_t> mids;
            MidsAhead(lo, hi, levels, mids);
            std::vector<ScheduleStepper> round;
            for (const std::int32_t mid : mids)
                round.push_back(stressed(RiseOfThousandths(mid)));
            std::vector<Run> answers(mids.size());
            RunAll(mids.size(), work.threads, [&](std::size_t i) { answers[i] = RunOf(round[i], *row, work); });
            if (Stopped(work))
                return std::nullopt;
            for (std::size_t i = 0; i < mids.size(); ++i)
                totals[mids[i]] = std::move(answers[i]);
            // The halvings these mids answer, in the bisection's own order.
            for (auto at = totals.find((lo + hi) / 2); hi - lo > 1 && at != totals.end();
                 at = totals.find((lo + hi) / 2)) {
                if (failed(at->second))
                    return table;
                if (at->second.summary.totalPaid >= even.fixedTotal)
                    hi = at->first;
                else
                    lo = at->first;
            }
        }
        found = hi;
    }
    if (!found)
        return table;
    even.thousandths = *found;
    even.total = totals.at(*found).summary.totalPaid;
    const auto rate = SumOfRates(base.rateAfterRow, RiseOfThousandths(*found));
    if (!rate)
        even.error = "利率 " + base.rate + " に上昇幅を加えると " + std::to_string(kRateDigits) + " 桁を超えます";
    else
        even.rate = RateText(*rate);
    return table;
}

}  // namespace hensai
