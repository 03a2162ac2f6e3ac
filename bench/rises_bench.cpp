// 金利上昇's stress table and break-even search at 10,000,000 payments
// (equal principal: a level payment overflows over that many), against
// their target: no more than the schedules worked out times one
// schedule's time, divided by the cores used.
//   rises_bench [PAYMENTS [THREADS]]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "calc/schedule/rate_rise.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/summary.h"

namespace {

using namespace hensai;
using Clock = std::chrono::steady_clock;

template <typename Work>
double MedianSeconds(int runs, const Work& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string payments = argc > 1 ? argv[1] : "10000000";
    // 30,000,000 yen at 0.5 %, borrowed 2026/3/27, first paid 2026/4/27.
    const LoanInputs inputs{.Gankin = "30000000",
                            .KariireNen = "2026",
                            .KariireTsuki = "3",
                            .KariireHi = "27",
                            .Riritsu = "0.5",
                            .Kaisuu = payments,
                            .SyokaiNen = "2026",
                            .SyokaiTsuki = "4",
                            .SyokaiHi = "27"};
    LoanTerms terms;
    ReadInput(inputs, terms);
    const RepaymentMethod method = RepaymentMethod::EqualPrincipal;
    const unsigned cores = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2]))
                                    : std::max(1u, std::thread::hardware_concurrency());

    const ScheduleStepper stepper = MakeScenario(method, terms, {});
    const double one = MedianSeconds(5, [&] { Summarize(stepper); });
    std::printf("%s payments, %u cores: one schedule %.1f ms\n", payments.c_str(), cores, one * 1000);

    struct Case {
        const char* name;
        StressInput input;
        std::int64_t samples = 0;  // the window's chart takes 400 a row
    };
    const Case cases[] = {
        {"the stress table (0.25 … 3)", {2027, 3, StressInput::DefaultRises(), std::nullopt}},
        {"the stress table and the break-even rise against 1.9 %", {2027, 3, StressInput::DefaultRises(), "1.9"}},
        {"the stress table with the window's chart samples", {2027, 3, StressInput::DefaultRises(), std::nullopt}, 400},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, cores}) {
            std::atomic<std::int64_t> rows{0};
            StressWork work{threads, nullptr, &rows, c.samples};
            const double time = MedianSeconds(3, [&] { StressTableOf(method, terms, {}, c.input, work); });
            // The schedules worked out, counted by their rows, and the cores they could use at once.
            const double schedules = static_cast<double>(rows.load()) / 3 / terms.Kaisuu;
            const double used = std::min<double>(threads, schedules);
            const double target = schedules * one / used;
            std::printf("%s on %u thread%s: %.1f ms for %.1f schedules (target %.1f ms: %s)\n", c.name, threads,
                        threads == 1 ? "" : "s", time * 1000, schedules, target * 1000,
                        time <= target ? "met" : "missed");
        }
    }
}
