// Building whole listings in memory, as the window does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calc/schedule.h"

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

template <typename Schedule>
void RunSchedule(benchmark::State& state, Schedule schedule)
{
    LoanInputs inputs;
    inputs.Kaisuu = std::to_string(state.range(0));
    for (auto _ : state) {
        LoanTerms terms;
        TextListing listing;
        ReadInput(inputs, terms);
        schedule(terms, listing);
        benchmark::DoNotOptimize(listing.blocks.data());
    }
    state.counters["ns_per_row"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

}  // namespace
