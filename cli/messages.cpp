#include "cli/messages.h"

#include <algorithm>
#include <cstdio>

#include "calc/number/errors.h"

namespace hensai::cli {

namespace {

// How many characters of a value a message echoes: a value given whole
// could fill the terminal.
constexpr std::size_t kShownValue = 64;

// A quoted value of more than kShownValue characters (an invalid byte counts
// as one) cut there, with "…" after.
std::string ShortenQuoted(std::string_view message)
{
    const std::size_t open = message.find('\'');
    const std::size_t close = message.rfind('\'');
    if (open == std::string_view::npos || close <= open)
        return std::string(message);
    const std::string_view value = message.substr(open + 1, close - open - 1);
    std::size_t at = 0;
    for (std::size_t shown = 0; at < value.size() && shown < kShownValue; ++shown)
        at += std::max<std::size_t>(1, Utf8Length(value.substr(at)));
    if (at >= value.size())
        return std::string(message);
    return std::string(message.substr(0, open + 1 + at)) + "…" + std::string(message.substr(close));
}

}  // namespace

void Report(std::string_view message)
{
    std::fprintf(stderr, "%.*s: %s\n", int(kProgram.size()), kProgram.data(), Printable(ShortenQuoted(message)).c_str());
}

int UsageError(std::string_view problem)
{
    if (!problem.empty())
        Report(problem);
    std::fprintf(stderr, "Try '%.*s --help' for more information.\n", int(kProgram.size()), kProgram.data());
    return 2;
}

int PrintToStandardOutput(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(WithFullStop(EWriteError().what()));
        return 1;
    }
    return 0;
}

}  // namespace hensai::cli
