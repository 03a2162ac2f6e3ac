// check_extended [PAIRS [SEED]]: the software extended type against the x87
// over many operand pairs for every operation (100 million by default).
//   check_extended --vectors N: writes N pairs with the x87's results, for
//   processors without an x87 to check against (tests/data/x87_vectors.txt).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extended/x87_comparison.h"

using namespace hensai::x87;

namespace {

// The leading space lets calls follow an operation name directly; the zero-padded widths keep
// columns fixed, so 1.0 prints as " 3fff 8000000000000000".
void PrintBits(Bits bits) { std::printf(" %04x %016llx", bits.signExponent, static_cast<unsigned long long>(bits.significand)); }

// One line a result: operation, operands, and the x87's result or fault.
int WriteVectors(long count)
{
    // The constant seed makes each run draw the same operands, so a larger count only extends the
    // list. Each pair gives six lines.
    Operands operands(20261215);
    for (long i = 0; i < count; ++i) {
        const Bits a = operands.Next();
        const Bits b = operands.Next();
        const long double x = ToHardware(a);
        const long double y = ToHardware(b);
        // When fault is set the result is ignored, so callers may pass any placeholder for it.
        const auto line = [&](const char* operation, long double result, bool fault) {
            std::printf("%s", operation);
            PrintBits(a);
            PrintBits(b);
            if (fault)
                std::printf(" fault\n");
            else {
                PrintBits(FromHardware(result));
                std::printf("\n");
            }
        };
        line("add", x + y, std::isinf(x + y));
        line("sub", x - y, std::isinf(x - y));
        line("mul", x * y, std::isinf(x * y));
        // A zero divisor is tested first, so the division is never evaluated for it and 0/0 counts
        // as a fault too.
        line("div", y == 0 ? 0 : x / y, y == 0 || std::isinf(x / y));
        // Only the first operand is truncated; the second is still printed to keep the same
        // columns.
        line("int", std::trunc(x), false);
        const double stored = static_cast<double>(x);
        std::uint64_t storedBits;
        std::memcpy(&storedBits, &stored, sizeof storedBits);
        // A value too large for a double becomes infinity in the cast and is written as a fault.
        // Otherwise the double's 64 bits fill the last column, with zeros for the unused fields:
        // 1.0 ends in "0000 3ff0000000000000".
        if (std::isinf(stored))
            std::printf("store %04x %016llx 0000 0000000000000000 fault\n", a.signExponent,
                        static_cast<unsigned long long>(a.significand));
        else
            std::printf("store %04x %016llx 0000 0000000000000000 0000 %016llx\n", a.signExponent,
                        static_cast<unsigned long long>(a.significand), static_cast<unsigned long long>(storedBits));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--vectors") == 0)
        return WriteVectors(std::atol(argv[2]));
    const long pairs = argc > 1 ? std::atol(argv[1]) : 100'000'000;
    // Without a SEED argument every run tries new operands; the seed is printed below so that a
    // run with mismatches can be repeated.
    const auto seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10)
                               : static_cast<unsigned long long>(
                                     std::chrono::system_clock::now().time_since_epoch().count());
    std::printf("comparing %ld operand pairs with the x87 for add, sub, mul, div, int, store, less, equal and "
                "widening (seed %llu)\n",
                pairs, seed);
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t mismatches =
        CompareWithTheX87(seed, pairs, [](const std::string& what) { std::printf("MISMATCH %s\n", what.c_str()); });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%lld mismatches in %.1f s\n", static_cast<long long>(mismatches), took.count());
    // A nonzero exit status tells the calling script or test runner that at least one result
    // differed.
    return mismatches == 0 ? 0 : 1;
}
