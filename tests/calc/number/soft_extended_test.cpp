// The software extended type gives the x87's results: against the hardware
// where it is there, and against the x87's own results on record everywhere.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "calc/number/soft_extended.h"

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#include "extended/x87_comparison.h"
// Where this is not defined, the #if below takes it as 0 and the hardware test drops out; the
// recorded results are still checked.
#define HENSAI_HAVE_X87 1
#endif

namespace hensai {
namespace {

#if HENSAI_HAVE_X87
// ADD_FAILURE does not end the test, so the comparison can go on after reporting a difference.
TEST(SoftExtended, MatchesTheX87OverAMillionPairs)
{
    const std::int64_t mismatches =
        x87::CompareWithTheX87(1, 1'000'000, [](const std::string& what) { ADD_FAILURE() << what; });
    EXPECT_EQ(mismatches, 0);
}
#endif

// Both texts are hexadecimal: "3fff" and "8000000000000000" give 1.0, the significand's leading
// bit being explicit. An empty or unreadable field makes the conversion throw.
SoftExtended FromText(const std::string& signExponent, const std::string& significand)
{
    return SoftExtended::FromBits(static_cast<std::uint16_t>(std::stoul(signExponent, nullptr, 16)),
                                  std::stoull(significand, nullptr, 16));
}

// Pads with zeros on the left, so 1 at width 4 gives "0001". Digits are lower case, and the
// records must be too, since results are compared as text.
std::string Hex(std::uint64_t value, int width)
{
    std::ostringstream text;
    text << std::hex;
    text.width(width);
    text.fill('0');
    text << value;
    return text.str();
}

// Results the x87 gave, on record, so that every processor checks against them.
TEST(SoftExtended, GivesTheX87sRecordedResults)
{
    std::ifstream vectors(std::string(HENSAI_TEST_DATA) + "/x87_vectors.txt");
    ASSERT_TRUE(vectors) << "no x87_vectors.txt";
    int checked = 0;
    int failures = 0;
    // Stops after 20 failures, so that one broken operation does not flood the report.
    for (std::string line; std::getline(vectors, line) && failures < 20;) {
        std::istringstream fields(line);
        std::string operation, aExponent, aSignificand, bExponent, bSignificand, rExponent, rSignificand;
        fields >> operation >> aExponent >> aSignificand >> bExponent >> bSignificand >> rExponent >> rSignificand;
        const SoftExtended a = FromText(aExponent, aSignificand);
        // Read for each line, so operations that use only a need a valid b in the record as well.
        const SoftExtended b = FromText(bExponent, bSignificand);
        std::string got;
        try {
            if (operation == "store") {
                const double stored = Store(a);
                std::uint64_t bits;
                // Compared as bits, a zero of the wrong sign shows up, which == on doubles would
                // miss.
                std::memcpy(&bits, &stored, sizeof bits);
                // The zeros fill the exponent column, which a double does not use: 1.0 is recorded
                // as "0000 3ff0000000000000".
                got = "0000 " + Hex(bits, 16);
            } else {
                SoftExtended r;
                // A name not listed here runs as Int, so a new operation in the records needs its
                // own branch.
                if (operation == "add")
                    r = Add(a, b);
                else if (operation == "sub")
                    r = Sub(a, b);
                else if (operation == "mul")
                    r = Mul(a, b);
                else if (operation == "div")
                    r = Div(a, b);
                else
                    r = Int(a);
                got = Hex(r.SignExponent(), 4) + " " + Hex(r.Significand(), 16);
            }
        } catch (const Error&) {
            got = "fault";
        }
        // A fault has no significand to compare; the one word stands for the whole result.
        const std::string expected = rExponent == "fault" ? "fault" : rExponent + " " + rSignificand;
        if (got != expected) {
            ++failures;
            ADD_FAILURE() << line << ": got " << got;
        }
        ++checked;
    }
    // Guards against a shortened or empty record file, which would otherwise pass with hardly
    // anything checked.
    EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace hensai
