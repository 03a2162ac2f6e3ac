// Helpers shared by the calc tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
