#include "calc/schedule/rate_rise.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <limits>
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
    std::vector<StressRow::Payment> payments;
};

bool Stopped(const StressWork& work) { return work.stop != nullptr && work.stop->load(std::memory_order_relaxed); }

// A chart's samples of the rows as they are made, however many: each the
// first row of a stretch with the largest payment of it, so that the line
// drawn through them reaches every peak. Every row is kept until the room
// is full; then each two stretches become one of twice the rows.
class PaymentSamples {
public:
    explicit PaymentSamples(std::int64_t room) : room_(static_cast<std::size_t>(room)) { samples_.reserve(room_); }

    // A stretch's first row: the one before is kept.
    void Begin(const StressRow::Payment& row)
    {
        if (open_.row > 0)
            Keep();
        open_ = row;
    }
    void Row(double payment) { open_.payment = std::max(open_.payment, payment); }
    std::int64_t Stretch() const { return stretch_; }
    // The last stretch, and the last row where it is not one alone.
    std::vector<StressRow::Payment> Ended(std::int64_t lastRow, double lastPayment)
    {
        if (open_.row > 0)
            Keep();
        if (!samples_.empty() && lastRow > samples_.back().row)
            samples_.push_back({lastRow, lastPayment});
        return std::move(samples_);
    }

private:
    void Keep()
    {
        samples_.push_back(open_);
        if (samples_.size() < room_)
            return;
        for (std::size_t i = 0; i < room_ / 2; ++i)
            samples_[i] = {samples_[2 * i].row, std::max(samples_[2 * i].payment, samples_[2 * i + 1].payment)};
        samples_.resize(room_ / 2);
        stretch_ *= 2;
    }

    std::size_t room_;  // even
    std::int64_t stretch_ = 1;
    StressRow::Payment open_{0, 0};
    std::vector<StressRow::Payment> samples_;
};

Run RunOf(const ScheduleStepper& stepper, std::int64_t row, const StressWork& work, bool sampled)
{
    Run run;
    ScheduleTotals totals(stepper);
    ScheduleState state = Start(stepper);
    std::optional<RateDecimal> rateAfterRow;
    double largest = 0;
    // The rows a chart takes, from the first: twice the room asked for, halved when full.
    const bool sampling = sampled && work.paymentSamples > 0;
    PaymentSamples samples(sampling ? 2 * work.paymentSamples : 0);
    std::int64_t nextSample = sampling ? 1 : std::numeric_limits<std::int64_t>::max();
    const auto onRow = [&](const auto& made) {
        totals.Row(made);
        if (made.number >= nextSample) [[unlikely]] {
            samples.Begin({made.number, made.payment});
            nextSample = made.number + samples.Stretch();
        } else {
            samples.Row(made.payment);
        }
        if (made.number > row) [[likely]] {
            if (!rateAfterRow) [[unlikely]] {
                run.nextPayment = largest = made.payment;
                // Before the row is made the state is the one after the row before's events.
                rateAfterRow = RateInForce(stepper, state);
            }
            largest = std::max(largest, made.payment);
        }
        if constexpr (requires { made.unpaid; }) {
            if (made.unpaid > 0 && !run.unpaidFrom) [[unlikely]]
                run.unpaidFrom = made.number;
        }
    };
    const auto onEvent = [&](const EventOutcome& outcome) {
        totals.Event(outcome);
        if (outcome.event->stress) {
            run.riseSkipped = !outcome.applied;
            run.rate = outcome.event->rateText;
        }
    };
    // A stretch of rows at a time, between which the work may stop: the
    // loop over a stretch is the plain one, as fast as a listing's.
    constexpr std::int64_t kStretch = 4096;
    const std::int64_t end = RowCount(stepper) + 1;
    try {
        while (state.next < end && state.next <= state.last && !Stopped(work)) {
            const std::int64_t from = state.next;
            RunRowsWhile(stepper, state, std::min(state.next + kStretch, end), [] { return true; }, onRow, onEvent);
            if (work.rowsDone != nullptr)
                work.rowsDone->fetch_add(state.next - from, std::memory_order_relaxed);
        }
        // The events after the last row.
        if (!Stopped(work)) {
            RunRowsWhile(stepper, state, end, [] { return true; }, onRow, onEvent);
            EventsLeft left(stepper, state);
            if (const std::optional<ScheduleEvent> rise = left.StressRise()) {
                run.riseSkipped = true;
                run.rate = rise->rateText;
            }
            totals.Ended(std::move(left));
        }
    } catch (const Error& error) {
        run.error = error.what();
    }
    if (run.nextPayment)
        run.largestPayment = largest;
    // The last row, where a chart's line ends.
    const ScheduleSummary& made = totals.Summary();
    run.payments = samples.Ended(made.rows, made.lastRowPayment);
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

// The mids the bisection from lo and hi may ask for, in the order its
// halvings would reach them, up to `count` of those not worked out yet.
template <typename Known>
std::vector<std::int32_t> MidsAhead(std::int32_t lo, std::int32_t hi, std::size_t count, const Known& known)
{
    std::vector<std::int32_t> mids;
    std::deque<std::pair<std::int32_t, std::int32_t>> ranges = {{lo, hi}};
    while (!ranges.empty() && mids.size() < count) {
        const auto [a, b] = ranges.front();
        ranges.pop_front();
        if (b - a <= 1)
            continue;
        const std::int32_t mid = (a + b) / 2;
        if (!known.contains(mid))
            mids.push_back(mid);
        ranges.emplace_back(a, mid);
        ranges.emplace_back(mid, b);
    }
    return mids;
}

// How many halvings a batch of `threads` schedules answers for certain.
int HalvingsAtOnce(unsigned threads)
{
    int halvings = 0;
    while ((2u << halvings) - 1 <= threads)
        ++halvings;
    return std::max(halvings, 1);
}

}  // namespace

std::int64_t StressRowsExpected(const LoanTerms& terms, const StressInput& input, unsigned threads)
{
    std::int64_t schedules = 1 + static_cast<std::int64_t>(input.rises.size());
    if (input.fixed) {
        // The first batch filled with halvings, then batches of them.
        const std::int64_t batch = std::max(1u, threads);
        schedules = std::max(schedules + 2, batch) + (kHalvings + HalvingsAtOnce(threads) - 1) / HalvingsAtOnce(threads) * batch;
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
    // Cores this batch leaves idle work out the search's first halvings ahead.
    std::vector<std::int32_t> ahead;
    if (input.fixed && steppers.size() < work.threads)
        ahead = MidsAhead(0, kHighestRise, work.threads - steppers.size(), std::map<std::int32_t, int>());
    for (const std::int32_t mid : ahead)
        steppers.push_back(stressed(RiseOfThousandths(mid)));
    std::vector<Run> runs(steppers.size());
    RunAll(steppers.size(), work.threads,
           [&](std::size_t i) { runs[i] = RunOf(steppers[i], *row, work, i < tableRows); });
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
        if (!base.error)
            shown.totalRise = Store(Sub(run.summary.totalPaid, base.summary.totalPaid));
        shown.unpaidFrom = run.unpaidFrom;
        shown.payments = run.payments;
        table.rows.push_back(std::move(shown));
    }
    if (!input.fixed)
        return table;

    BreakEven& even = table.breakEven.emplace();
    even.fixed = *input.fixed;
    const std::size_t fixedAt = tableRows;
    const std::size_t highestAt = tableRows + (fixedError ? 0 : 1);
    if (fixedError || runs[fixedAt].error) {
        even.error = "固定金利 " + *input.fixed + " %: " + (fixedError ? *fixedError : *runs[fixedAt].error);
        return table;
    }
    even.fixedTotal = runs[fixedAt].summary.totalPaid;
    // The totals by rise; the scenario's own for 0.
    std::map<std::int32_t, Run> totals = {{0, base}, {kHighestRise, runs[highestAt]}};
    for (std::size_t i = 0; i < ahead.size(); ++i)
        totals[ahead[i]] = std::move(runs[highestAt + 1 + i]);
    const auto failed = [&](const Run& run) {
        if (run.error)
            even.error = *run.error;
        return run.error.has_value();
    };
    std::int32_t found = 0;
    if (failed(base))
        return table;
    if (base.summary.totalPaid < even.fixedTotal) {
        if (failed(totals[kHighestRise]) || totals[kHighestRise].summary.totalPaid < even.fixedTotal)
            return table;
        std::int32_t lo = 0;
        std::int32_t hi = kHighestRise;
        while (hi - lo > 1) {
            const std::int32_t mid = (lo + hi) / 2;
            const auto at = totals.find(mid);
            if (at == totals.end()) {
                // As many halvings ahead as there are threads.
                const std::vector<std::int32_t> mids = MidsAhead(lo, hi, std::max(1u, work.threads), totals);
                std::vector<ScheduleStepper> batch;
                for (const std::int32_t next : mids)
                    batch.push_back(stressed(RiseOfThousandths(next)));
                std::vector<Run> answers(mids.size());
                RunAll(mids.size(), work.threads,
                       [&](std::size_t i) { answers[i] = RunOf(batch[i], *row, work, false); });
                if (Stopped(work))
                    return std::nullopt;
                for (std::size_t i = 0; i < mids.size(); ++i)
                    totals[mids[i]] = std::move(answers[i]);
                continue;
            }
            if (failed(at->second))
                return table;
            (at->second.summary.totalPaid >= even.fixedTotal ? hi : lo) = mid;
        }
        found = hi;
    }
    even.thousandths = found;
    even.total = totals.at(found).summary.totalPaid;
    const auto rate = SumOfRates(base.rateAfterRow, RiseOfThousandths(found));
    if (!rate)
        even.error = "利率 " + base.rate + " に上昇幅を加えると " + std::to_string(kRateDigits) + " 桁を超えます";
    else
        even.rate = RateText(*rate);
    return table;
}

}  // namespace hensai
