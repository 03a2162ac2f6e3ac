#include "cli/messages.h"

#include <cstdio>

#include "calc/number/errors.h"

namespace hensai::cli {

std::string Printable(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        } else {
            shown += c;
        }
    }
    return shown;
}

void Report(std::string_view message)
{
    std::fprintf(stderr, "%.*s: %s\n", int(kProgram.size()), kProgram.data(), Printable(message).c_str());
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
