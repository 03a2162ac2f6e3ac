// 実質金利 on its own: the rows collected once, then 66 passes of present
// values, at a common term (420 payments) and at 12,000, near the longest
// a rate is found for.
#include <benchmark/benchmark.h>

#include <string>

#include "calc/schedule/costs.h"
#include "calc/schedule/scenario.h"

namespace {

using namespace hensai;

void BM_EffectiveRate(benchmark::State& state)
{
    // 30,000,000 yen at 0.8 %, borrowed 2026/3/27, first paid 2026/4/27.
    const LoanInputs inputs{.Gankin = "30000000",
                            .KariireNen = "2026",
                            .KariireTsuki = "3",
                            .KariireHi = "27",
                            .Riritsu = "0.8",
                            .Kaisuu = std::to_string(state.range(0)),
                            .SyokaiNen = "2026",
                            .SyokaiTsuki = "4",
                            .SyokaiHi = "27"};
    LoanTerms terms;
    ReadInput(inputs, terms);
    CostsInput input;
    input.fee = {"2.2%"};
    const BorrowingCosts costs = ReadCosts(input, terms);
    const ScheduleStepper stepper = MakeScenario(RepaymentMethod::LevelPayment, terms, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(EffectiveRateOf(stepper, costs, {2026, 3}));
}
BENCHMARK(BM_EffectiveRate)->Arg(420)->Arg(12'000)->Unit(benchmark::kMillisecond);

}  // namespace
