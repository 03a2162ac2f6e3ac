#include "cli/messages.h"

#include <algorithm>
#include <cstdio>

#include "calc/number/errors.h"

namespace hensai::cli {

namespace {

// How many characters of a value a message echoes: a value given whole
// could fill the terminal.
constexpr std::size_t kShownValue = 64;

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, least = 0x10000;
    else
        return 0;
    if (text.size() < length)
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not text.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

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

std::string Printable(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text.substr(i));
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
            ++i;
        } else {
            shown.append(text.substr(i, length));
            i += length;
        }
    }
    return shown;
}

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
