// Helpers shared by the calc tests.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/schedule/row.h"
#include "calc/terms/loan_terms.h"
#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"
#include "calc/terms/separators.h"

namespace hensai::testing {

// A listing that keeps its lines in memory, for inspecting what a schedule wrote.
class MemoryListing : public Listing {
public:
    std::vector<std::string> lines;
    void Clear() override { lines.clear(); }
    void Add(std::string_view line) override { lines.emplace_back(line); }
};

// Every piece of a summary's bytes, as hensai-cli writes them.
inline std::string WholeText(SummaryBytes bytes)
{
    std::string text;
    for (std::string_view piece = bytes.Next(); !piece.empty(); piece = bytes.Next())
        text += piece;
    return text;
}

// The terms the boxes' texts read as.
inline LoanTerms TermsOf(const LoanInputs& inputs)
{
    LoanTerms terms;
    ReadInput(inputs, terms);
    return terms;
}

// The boxes for a loan borrowed 2026/3/27 and first paid 2026/4/27, the
// dates of the deduction's, refinance's and borrowing's worked examples.
inline LoanInputs LoanOf2026(const char* principal, const char* rate, const char* payments)
{
    LoanInputs inputs;
    inputs.Gankin = principal;
    inputs.Riritsu = rate;
    inputs.Kaisuu = payments;
    inputs.KariireNen = "2026";
    inputs.KariireTsuki = "3";
    inputs.KariireHi = "27";
    inputs.SyokaiNen = "2026";
    inputs.SyokaiTsuki = "4";
    inputs.SyokaiHi = "27";
    return inputs;
}

// Every column of two rows the same, to the bit.
inline bool SameRow(const ListingRow& a, const ListingRow& b)
{
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    return a.number == b.number && a.year == b.year && a.month == b.month && bits(a.payment) == bits(b.payment) &&
           bits(a.interest) == bits(b.interest) && bits(a.principal) == bits(b.principal) &&
           bits(a.total) == bits(b.total) && bits(a.balance) == bits(b.balance);
}

// Whether this system converts code page 932 (a cross-built test under
// qemu-user finds no converter modules for the other processor).
inline bool HaveCp932Converter()
{
    try {
        return Cp932ToUtf8("\x89\xf1") == "回";
    } catch (const std::exception&) {
        return false;
    }
}

// Sets the process-wide separators for one test and restores them after it.
class SeparatorGuard {
public:
    explicit SeparatorGuard(char group = ',', char decimal = '.')
        : savedGroup_(GroupSeparator()), savedDecimal_(DecimalSeparator())
    {
        SetSeparators(group, decimal);
    }
    ~SeparatorGuard() { SetSeparators(savedGroup_, savedDecimal_); }
    SeparatorGuard(const SeparatorGuard&) = delete;
    SeparatorGuard& operator=(const SeparatorGuard&) = delete;

private:
    char savedGroup_;
    char savedDecimal_;
};

}  // namespace hensai::testing
