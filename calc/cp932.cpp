#include "calc/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>


namespace hensai {

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Convert(std::string_view text, const char* from, const char* to)
{
    // Listing rows are pure ASCII, the same in both encodings.
    if (IsAscii(text))
        return std::string(text);

    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);

    // Three bytes out for each byte in covers both directions: a one-byte
    // half-width katakana of code page 932 takes three in UTF-8.
    std::string result(text.size() * 3, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t status = iconv(converter, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    iconv_close(converter);
    if (status == static_cast<std::size_t>(-1)) {
        if (error == E2BIG)
            throw std::logic_error("iconv output buffer too small");
        throw std::invalid_argument(std::string("text not representable in ") + to);
    }
    result.resize(result.size() - outLeft);
    return result;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932)
{
    return Convert(cp932, "CP932", "UTF-8");
}

std::string Utf8ToCp932(std::string_view utf8)
{
    return Convert(utf8, "UTF-8", "CP932");
}

}  // namespace hensai
