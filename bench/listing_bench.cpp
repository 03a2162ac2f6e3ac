// The calculation on its own: rows worked out in the background (no text),
// rows formatted into a listing in memory, and lines made again from
// checkpoints, as the window does when it paints.
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "calc/schedule/scenario.h"
#include "calc/text/make_listing.h"
#include "calc/views/computed_listing.h"

namespace {

using namespace hensai;

// The listing's text, each line followed by CR LF, kept in blocks of 1 MiB
// so that growing it never copies what is already there.
class TextListing : public Listing {
public:
    std::vector<std::string> blocks;

    void Clear() override { blocks.clear(); }
    void Add(std::string_view line) override
    {
        if (blocks.empty() || blocks.back().size() + line.size() + 2 > kBlockSize) {
            blocks.emplace_back();
            blocks.back().reserve(kBlockSize);
        }
        blocks.back().append(line);
        blocks.back().append("\r\n");
    }

private:
    static constexpr std::size_t kBlockSize = 1 << 20;
};

// Level payments of many rows need a small rate, or the power overflows.
LoanTerms Terms(std::int64_t payments, const char* rate = "2.375")
{
    LoanInputs inputs;
    inputs.Kaisuu = std::to_string(payments);
    inputs.Riritsu = rate;
    LoanTerms terms;
    ReadInput(inputs, terms);
    return terms;
}

void RowsPerSecond(benchmark::State& state, std::int64_t rows)
{
    state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the window's background work does: rows and checkpoints, no text,
// for the scenario of `method` on `payments` rows at a rate small enough
// for the power of level payments.
void ComputeRows(benchmark::State& state, RepaymentMethod method, const ScenarioInput& scenario)
{
    const ScheduleStepper stepper = MakeScenario(method, Terms(state.range(0), "0.0001"), scenario);
    const std::atomic<bool> stop{false};
    for (auto _ : state) {
        ComputedListing listing(stepper, CurrentSeparators());
        listing.Compute(stop);
        benchmark::DoNotOptimize(listing.RowsDone());
    }
    RowsPerSecond(state, state.range(0));
}

void BM_ComputeRows(benchmark::State& state, RepaymentMethod method) { ComputeRows(state, method, {}); }
BENCHMARK_CAPTURE(BM_ComputeRows, EqualPrincipal, RepaymentMethod::EqualPrincipal)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComputeRows, LevelPayment, RepaymentMethod::LevelPayment)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// The same with a bonus part of a fifth of the loan in months 6 and 12: at
// most 1.3 times the cost of the rows without.
void BM_ComputeRowsWithBonus(benchmark::State& state, RepaymentMethod method)
{
    ComputeRows(state, method, {{}, BonusInput{"2000000", 6}});
}
BENCHMARK_CAPTURE(BM_ComputeRowsWithBonus, EqualPrincipal, RepaymentMethod::EqualPrincipal)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComputeRowsWithBonus, LevelPayment, RepaymentMethod::LevelPayment)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// Level rows under the 5-year rules after a rate change in the first month
// that the payment covers (no unpaid interest), against the same change
// without the rules.
void BM_ComputeRowsAfterARateChange(benchmark::State& state, bool rules)
{
    ComputeRows(state, RepaymentMethod::LevelPayment,
                {{{ScheduleEvent::Kind::RateChange, 2005, 9, "0.00011"}}, std::nullopt, rules});
}
BENCHMARK_CAPTURE(BM_ComputeRowsAfterARateChange, WithoutRules, false)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComputeRowsAfterARateChange, UnderRules, true)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

template <typename Schedule>
void RunSchedule(benchmark::State& state, Schedule schedule)
{
    const LoanTerms start = Terms(state.range(0));
    for (auto _ : state) {
        LoanTerms terms = start;
        TextListing listing;
        schedule(terms, listing);
        benchmark::DoNotOptimize(listing.blocks.data());
    }
    RowsPerSecond(state, state.range(0));
}

void BM_EqualPrincipal(benchmark::State& state)
{
    RunSchedule(state, [](LoanTerms& terms, Listing& listing) { MakeGankinKintou(terms, listing); });
}
BENCHMARK(BM_EqualPrincipal)->Arg(120)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LevelPayment(benchmark::State& state)
{
    RunSchedule(state, [](LoanTerms& terms, Listing& listing) { MakeGanriKintou(terms, listing); });
}
BENCHMARK(BM_LevelPayment)->Arg(120)->Arg(262'143)->Unit(benchmark::kMillisecond);

// A screenful of lines (40) from anywhere in a listing of ten million rows.
void BM_ScreenOfLines(benchmark::State& state)
{
    ComputedListing listing(MakeStepper(RepaymentMethod::EqualPrincipal, Terms(10'000'000)), CurrentSeparators());
    const std::atomic<bool> stop{false};
    listing.Compute(stop);
    std::mt19937_64 random(1);
    std::uniform_int_distribution<std::int64_t> first(0, listing.LineCount() - 40);
    for (auto _ : state) {
        std::size_t bytes = 0;
        listing.ForEachLine(first(random), 40, [&](std::string_view line) { bytes += line.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ScreenOfLines)->Unit(benchmark::kMicrosecond);

}  // namespace
