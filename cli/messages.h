// What hensai-cli says on standard error, and how it stops on a usage error.
#pragma once

#include <string>
#include <string_view>

namespace hensai::cli {

constexpr std::string_view kProgram = "hensai-cli";

// "hensai-cli: message" on standard error, a long quoted value cut with "…".
void Report(std::string_view message);

// The problem (when there is one) and a pointer to --help; the exit status 2.
int UsageError(std::string_view problem);

// Help and version go to standard output; one that cannot take them is an error.
int PrintToStandardOutput(std::string_view text);

}  // namespace hensai::cli
