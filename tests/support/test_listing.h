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
#include "calc/terms/separators.h"

namespace hensai::testing {

// A listing that keeps its lines in memory, for inspecting what a schedule wrote.
class MemoryListing : public Listing {
public:
    std::vector<std::string> lines;
    void Clear() override { lines.clear(); }
    void Add(std::string_view line) override { lines.emplace_back(line); }
};

// The terms the boxes' texts read as.
inline LoanTerms TermsOf(const LoanInputs& inputs)
{
    LoanTerms terms;
    ReadInput(inputs, terms);
    return terms;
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
