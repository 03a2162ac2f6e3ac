/*
 * Converts text between code page 932 and UTF-8, through iconv where it has the converter and
 * otherwise through a built-in table of the program's own characters. Both public functions go
 * through Convert, which returns pure ASCII unchanged before it looks for a converter. Text that
 * cannot be converted raises std::invalid_argument on either path. Cp932ToUtf8 then evens out one
 * character on which iconv and the table differ.
 */
#include "calc/text/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <stdexcept>


namespace hensai {

namespace {

// The characters of the program's own texts (headings, event lines, the
// summary), for where iconv has no code page 932: the aarch64 tests run
// under an emulator without the converter modules. Sorted by code point.
struct Character {
    char32_t codePoint;
    // Lead byte in the high half, trail byte in the low half: 0x944E is written as 0x94, 0x4E.
    std::uint16_t cp932;
};
// ConvertOwnUtf8 searches this by halves, so a new entry has to go in at its place by code point;
// out of order, it or its neighbours may not be found. The entries have to stay two-byte codes in
// code page 932 and lie from U+0800 to U+FFFF, since ConvertOwnCp932 reads two bytes and writes
// three for each.
constexpr Character kOwnCharacters[] = {
    {0x2026, 0x8163}, {0x2192, 0x81A8}, {0x2212, 0x817C}, {0x3001, 0x8141}, {0x3002, 0x8142}, {0x301C, 0x8160},
    {0x3042, 0x82A0}, {0x3044, 0x82A2}, {0x3046, 0x82A4}, {0x3048, 0x82A6}, {0x304B, 0x82A9}, {0x304C, 0x82AA},
    {0x304D, 0x82AB}, {0x304E, 0x82AC}, {0x304F, 0x82AD}, {0x3051, 0x82AF}, {0x3053, 0x82B1}, {0x3055, 0x82B3},
    {0x3057, 0x82B5}, {0x3059, 0x82B7}, {0x305B, 0x82B9}, {0x305D, 0x82BB}, {0x305F, 0x82BD}, {0x3060, 0x82BE},
    {0x3061, 0x82BF}, {0x3063, 0x82C1}, {0x3066, 0x82C4}, {0x3067, 0x82C5}, {0x3068, 0x82C6}, {0x306A, 0x82C8},
    {0x306B, 0x82C9}, {0x306E, 0x82CC}, {0x306F, 0x82CD}, {0x3070, 0x82CE}, {0x3078, 0x82D6}, {0x3079, 0x82D7},
    {0x307E, 0x82DC}, {0x307F, 0x82DD}, {0x3081, 0x82DF}, {0x3088, 0x82E6}, {0x3089, 0x82E7}, {0x308A, 0x82E8},
    {0x308B, 0x82E9}, {0x308C, 0x82EA}, {0x308F, 0x82ED}, {0x3092, 0x82F0}, {0x3093, 0x82F1}, {0x30A1, 0x8340},
    {0x30A4, 0x8343}, {0x30A8, 0x8347}, {0x30AA, 0x8349}, {0x30B9, 0x8358}, {0x30C8, 0x8367}, {0x30CA, 0x8369},
    {0x30CD, 0x836C}, {0x30D0, 0x836F}, {0x30D5, 0x8374}, {0x30DC, 0x837B}, {0x30E0, 0x8380}, {0x30E9, 0x8389},
    {0x30EA, 0x838A}, {0x30EB, 0x838B}, {0x30ED, 0x838D}, {0x30F3, 0x8393}, {0x30FB, 0x8145}, {0x30FC, 0x815B},
    {0x4E0A, 0x8FE3}, {0x4E0B, 0x89BA}, {0x4E0D, 0x9573}, {0x4E16, 0x90A2}, {0x4E21, 0x97BC}, {0x4E86, 0x97B9},
    {0x4ED6, 0x91BC}, {0x4EE4, 0x97DF}, {0x4EE5, 0x88C8}, {0x4F4D, 0x88CA}, {0x4F4F, 0x8F5A}, {0x4F5C, 0x8DEC},
    {0x4F75, 0x95B9}, {0x4FA1, 0x89BF}, {0x501F, 0x8ED8}, {0x5024, 0x926C}, {0x5143, 0x8CB3}, {0x5165, 0x93FC},
    {0x5186, 0x897E}, {0x518D, 0x8DC4}, {0x5206, 0x95AA}, {0x521D, 0x8F89}, {0x5229, 0x9798}, {0x52A0, 0x89C1},
    {0x52D5, 0x93AE}, {0x533A, 0x8BE6}, {0x53CE, 0x8EFB}, {0x53D6, 0x8EE6}, {0x5408, 0x8D87}, {0x540C, 0x93AF},
    {0x547D, 0x96BD}, {0x56DE, 0x89F1}, {0x5747, 0x8BCF}, {0x578B, 0x8C5E}, {0x57FA, 0x8AEE}, {0x5834, 0x8FEA},
    {0x5897, 0x919D}, {0x5909, 0x95CF}, {0x5916, 0x8A4F}, {0x5927, 0x91E5}, {0x592B, 0x9576}, {0x5931, 0x8EB8},
    {0x5A66, 0x9577}, {0x5B50, 0x8E71}, {0x5B58, 0x91B6}, {0x5B85, 0x91EE}, {0x5B8C, 0x8AAE}, {0x5B9A, 0x92E8},
    {0x5BFE, 0x91CE}, {0x5C0F, 0x8FAC}, {0x5C11, 0x8FAD}, {0x5C45, 0x8B8F}, {0x5C90, 0x8AF2}, {0x5E2F, 0x91D1},
    {0x5E74, 0x944E}, {0x5EA6, 0x9378}, {0x5EF6, 0x8984}, {0x5F15, 0x88F8}, {0x5F53, 0x9396}, {0x5F8C, 0x8CE3},
    {0x5F97, 0x93BE}, {0x606F, 0x91A7}, {0x6210, 0x90AC}, {0x6240, 0x8F8A}, {0x6255, 0x95A5}, {0x6307, 0x8E77},
    {0x636E, 0x9098}, {0x63A7, 0x8D54}, {0x63DB, 0x8AB7}, {0x640D, 0x91B9}, {0x6570, 0x9094}, {0x6574, 0x90AE},
    {0x65B0, 0x9056}, {0x65B9, 0x95FB}, {0x65E2, 0x8AF9}, {0x6642, 0x8E9E}, {0x66F4, 0x8D58}, {0x66F8, 0x8F91},
    {0x6700, 0x8DC5}, {0x6708, 0x8C8E}, {0x671F, 0x8AFA}, {0x672A, 0x96A2}, {0x672B, 0x9696}, {0x6B21, 0x8E9F},
    {0x6B63, 0x90B3}, {0x6B8B, 0x8E63}, {0x6BCE, 0x9688}, {0x6C11, 0x96AF}, {0x6C34, 0x9085}, {0x6D6E, 0x9582},
    {0x6E08, 0x8DCF}, {0x6E1B, 0x8CB8}, {0x6E80, 0x969E}, {0x6E96, 0x8F80}, {0x6F14, 0x8989}, {0x70B9, 0x935F},
    {0x7387, 0x97A6}, {0x73FE, 0x8CBB}, {0x7528, 0x9770}, {0x767E, 0x9553}, {0x76CA, 0x8976}, {0x76EE, 0x96DA},
    {0x76F4, 0x92BC}, {0x7701, 0x8FC8}, {0x77ED, 0x925A}, {0x7A0E, 0x90C5}, {0x7B2C, 0x91E6}, {0x7B49, 0x9399},
    {0x7B97, 0x8E5A}, {0x7BC0, 0x90DF}, {0x7BC9, 0x927A}, {0x7CBE, 0x90B8}, {0x7D04, 0x96F1}, {0x7D42, 0x8F49},
    {0x7D99, 0x8C70}, {0x7DCF, 0x918D}, {0x7E2E, 0x8F6B}, {0x7E70, 0x8C4A}, {0x7F6E, 0x9275}, {0x8005, 0x8ED2},
    {0x80B2, 0x88E7}, {0x82E5, 0x8EE1}, {0x8868, 0x955C}, {0x898B, 0x8CA9}, {0x8A8D, 0x9446}, {0x8AB2, 0x89DB},
    {0x8AF8, 0x8F94}, {0x8C61, 0x8FDB}, {0x8CA9, 0x94CC}, {0x8CB7, 0x9483}, {0x8CBB, 0x94EF}, {0x8D85, 0x92B4},
    {0x8EFD, 0x8C79}, {0x8FBC, 0x8D9E}, {0x8FD4, 0x95D4}, {0x9069, 0x934B}, {0x9078, 0x9149}, {0x91D1, 0x8BE0},
    {0x9577, 0x92B7}, {0x9593, 0x8AD4}, {0x9650, 0x8CC0}, {0x9664, 0x8F9C}, {0x9805, 0x8D80}, {0x984D, 0x8A7A},
    {0x9AD8, 0x8D82}, {0xFF08, 0x8169}, {0xFF09, 0x816A}, {0xFF12, 0x8251},
};

// Decodes one UTF-8 sequence at a time and writes the two bytes the table gives for it; one
// unknown character fails the whole text.
std::string ConvertOwnUtf8(std::string_view utf8)
{
    std::string cp932;
    for (std::size_t i = 0; i < utf8.size();) {
        // Through unsigned char, as a plain char may be signed and a byte from 0x80 on would then
        // compare as negative.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            cp932 += utf8[i++];
            continue;
        }
        // The lead byte tells the length of the sequence: 0xE5 lies from 0xE0 to 0xEF, so three
        // bytes.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > utf8.size())
            throw std::invalid_argument("text not representable in CP932");
        // Keeps the payload bits of the lead byte, and each further byte adds six. For E5 B9 B4:
        // 0xE5 & 0x0F = 0x5, then 0x5 << 6 | 0x39 = 0x179, then 0x179 << 6 | 0x34 = 0x5E74.
        char32_t codePoint = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        const auto found = std::lower_bound(std::begin(kOwnCharacters), std::end(kOwnCharacters), codePoint,
                                            [](const Character& c, char32_t value) { return c.codePoint < value; });
        // lower_bound gives the first entry not below the code point, which may be a different
        // character or the end.
        if (found == std::end(kOwnCharacters) || found->codePoint != codePoint)
            throw std::invalid_argument("text not representable in CP932");
        cp932 += static_cast<char>(found->cp932 >> 8);
        cp932 += static_cast<char>(found->cp932 & 0xFF);
        i += length;
    }
    return cp932;
}

// The reverse of ConvertOwnUtf8 over the same table. A byte from 0x80 on is taken as the first of
// a pair, so one at the very end of the text is refused.
std::string ConvertOwnCp932(std::string_view cp932)
{
    std::string utf8;
    for (std::size_t i = 0; i < cp932.size();) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        if (lead < 0x80) {
            utf8 += cp932[i++];
            continue;
        }
        if (i + 1 >= cp932.size())
            throw std::invalid_argument("text not representable in UTF-8");
        const auto code = static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(cp932[i + 1]));
        // A linear search, because the table is ordered by code point and its code page 932 values
        // are not in order.
        const auto found = std::find_if(std::begin(kOwnCharacters), std::end(kOwnCharacters),
                                        [code](const Character& c) { return c.cp932 == code; });
        if (found == std::end(kOwnCharacters))
            throw std::invalid_argument("text not representable in UTF-8");
        const char32_t c = found->codePoint;  // all in the Basic Multilingual Plane, from U+0800 on
        // Spreads the 16 bits as 4, 6 and 6 over three bytes: 0x5E74 gives 0xE0 | 0x5, 0x80 | 0x39
        // and 0x80 | 0x34, that is E5 B9 B4.
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
        i += 2;
    }
    return utf8;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Convert(std::string_view text, const char* from, const char* to)
{
    // Listing rows are pure ASCII, the same in both encodings.
    if (IsAscii(text))
        return std::string(text);

    // Note the order of iconv_open's arguments: the target encoding comes first.
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string_view(from) == "UTF-8" ? ConvertOwnUtf8(text) : ConvertOwnCp932(text);

    // Three bytes out for each byte in covers both directions: a one-byte
    // half-width katakana of code page 932 takes three in UTF-8.
    std::string result(text.size() * 3, '\0');
    // iconv's parameter is not const, but it only moves the pointer and does not write to the
    // input.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t status = iconv(converter, &in, &inLeft, &out, &outLeft);
    // Saved at once, since iconv_close may change errno.
    const int error = errno;
    iconv_close(converter);
    if (status == static_cast<std::size_t>(-1)) {
        // E2BIG would mean that the size reckoned above is wrong, an error of the program and not
        // of the text, hence the other exception type. An invalid or incomplete sequence gives
        // invalid_argument.
        if (error == E2BIG)
            throw std::logic_error("iconv output buffer too small");
        throw std::invalid_argument(std::string("text not representable in ") + to);
    }
    // outLeft is what iconv left unused at the end of the buffer.
    result.resize(result.size() - outLeft);
    return result;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932)
{
    std::string utf8 = Convert(cp932, "CP932", "UTF-8");
    // 0x817C is the minus sign our texts are written with (控除−利息); iconv
    // reads it as the full-width hyphen-minus. The same character on every
    // platform, as the built-in table reads it.
    static constexpr std::string_view kFullWidthHyphen = "\xEF\xBC\x8D";
    // Both characters take three bytes in UTF-8, so the replacement shifts nothing and the search
    // can go on from the same place; it ends because the new character is not the one sought.
    for (std::size_t at = utf8.find(kFullWidthHyphen); at != std::string::npos; at = utf8.find(kFullWidthHyphen, at))
        utf8.replace(at, kFullWidthHyphen.size(), "\xE2\x88\x92");
    return utf8;
}

std::string Utf8ToCp932(std::string_view utf8)
{
    return Convert(utf8, "UTF-8", "CP932");
}

}  // namespace hensai
