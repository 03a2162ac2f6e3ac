/*
 * Gives each error kind its fixed Japanese wording and prepares messages for display. Default
 * constructors supply the wording, while RaiseNamed builds a new exception from an existing one to
 * put a name in front of it. Printable walks a text with Utf8Length, which decides at each
 * position whether a whole character can be copied or one byte must be escaped. The functions
 * share no state.
 */
#include "calc/number/errors.h"

#include <algorithm>

namespace hensai {

EConvertError EConvertError::NotInteger(const std::string& text)
{
    return EConvertError("'" + text + "' は整数ではありません");
}

EConvertError EConvertError::NotReal(const std::string& text)
{
    return EConvertError("'" + text + "' は浮動小数点数ではありません");
}

EIntOverflow::EIntOverflow() : Error("整数のオーバーフロー") {}
EZeroDivide::EZeroDivide() : Error("0 による浮動小数点数除算") {}
EInvalidOp::EInvalidOp() : Error("不正な浮動小数点数演算命令") {}
EOverflow::EOverflow() : Error("浮動小数点数のオーバーフロー") {}
EFCreateError::EFCreateError(const std::string& path) : Error("ファイル " + path + " を作成できません") {}
EFCreateError::EFCreateError(const std::string& path, const std::string& why)
    : Error("ファイル " + path + " を作成できません: " + why)
{
}
EWriteError::EWriteError() : Error("ストリームへの書き込みエラー") {}

// The dynamic type picks the kind to throw, so a kind without a test here comes out as a plain
// Error, keeping only its text.
void RaiseNamed(const Error& error, const std::string& name)
{
    const std::string message = name + ": " + error.what();
    if (dynamic_cast<const EIntOverflow*>(&error))
        throw EIntOverflow(message);
    if (dynamic_cast<const EZeroDivide*>(&error))
        throw EZeroDivide(message);
    if (dynamic_cast<const EInvalidOp*>(&error))
        throw EInvalidOp(message);
    if (dynamic_cast<const EOverflow*>(&error))
        throw EOverflow(message);
    if (dynamic_cast<const EConvertError*>(&error))
        throw EConvertError(message);
    if (dynamic_cast<const EEventError*>(&error))
        throw EEventError(message);
    throw Error(message);
}

// The cast to unsigned char matters: where char is signed, the last byte of "ん", 0x93, would
// compare as negative and get no full stop.
std::string WithFullStop(std::string message)
{
    // In UTF-8 as in code page 932, a multi-byte character never ends in a
    // byte of 0x2E or lower, so testing the last byte is enough.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        message += '.';
    return message;
}

std::size_t Utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so `text` must not be empty.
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
    // The mask keeps the lead byte's payload: for length 3 it is 0x0F, so E3 81 82 gives 3, then
    // 0xC1, then 0x3042.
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

std::string Printable(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text.substr(i));
        // An invalid sequence costs one byte, not its claimed length, so a valid character right
        // after it is still recognised; a cut-off E3 81 becomes \xe3\x81.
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

}  // namespace hensai
