// Conversions between code page 932 (Shift-JIS), the listing's encoding,
// and UTF-8, the encoding of Linux terminals and of Qt's byte interfaces.
#pragma once

#include <string>
#include <string_view>

namespace hensai {

std::string Cp932ToUtf8(std::string_view cp932);

// Only for text known to be representable (the listing's own lines);
// anything else raises std::invalid_argument.
std::string Utf8ToCp932(std::string_view utf8);

}  // namespace hensai
