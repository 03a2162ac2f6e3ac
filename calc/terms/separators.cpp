/*
 * Holds the process's pair of separators and fills it from the user's locale, converted to the
 * listing's encoding. ReadLocaleSeparators finds out which character set the numeric locale uses,
 * passes each separator through Cp932ByteOr and stores both with SetSeparators. The pair is plain
 * static data without a lock.
 */
#include "calc/terms/separators.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <string>

namespace hensai {

namespace {
char groupSeparator = ',';
char decimalSeparator = '.';

// The locale's separator as one byte of code page 932, the listing's
// encoding; a separator with no one-byte form there gives the fallback.
char Cp932ByteOr(const char* text, const char* codeset, char fallback)
{
    if (text == nullptr || *text == '\0')
        return fallback;
    const std::string in(text);
    // One ASCII byte is kept without a converter, so the usual "," and "." do not depend on iconv.
    if (in.size() == 1 && static_cast<unsigned char>(in[0]) < 0x80)
        return in[0];

    iconv_t converter = iconv_open("CP932", codeset);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return fallback;
    char* inPointer = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char out[8];
    char* outPointer = out;
    std::size_t outLeft = sizeof out;
    const std::size_t status = ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    // A conversion can succeed and still give a two-byte character, which does not fit a char.
    if (status == static_cast<std::size_t>(-1) || inLeft != 0 || outPointer - out != 1)
        return fallback;
    return out[0];
}
}  // namespace

char GroupSeparator() { return groupSeparator; }
char DecimalSeparator() { return decimalSeparator; }

Separators CurrentSeparators() { return {groupSeparator, decimalSeparator}; }

void SetSeparators(char group, char decimal)
{
    groupSeparator = group;
    decimalSeparator = decimal;
}

void ReadLocaleSeparators()
{
    std::setlocale(LC_ALL, "");
    const std::lconv* conventions = std::localeconv();
    // localeconv's texts are in the character set of LC_NUMERIC's locale.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    // LC_CTYPE may name another character set than LC_NUMERIC, so a separate locale object is
    // built from the numeric name and asked for its CODESET. The global locale stays as it is.
    const locale_t locale = numeric != nullptr ? ::newlocale(LC_CTYPE_MASK, numeric, nullptr) : nullptr;
    const char* codeset = locale != nullptr ? ::nl_langinfo_l(CODESET, locale) : ::nl_langinfo(CODESET);
    // Copied because the text may belong to the locale object freed next.
    const std::string charset = codeset;
    if (locale != nullptr)
        ::freelocale(locale);
    SetSeparators(Cp932ByteOr(conventions->thousands_sep, charset.c_str(), ','),
                  Cp932ByteOr(conventions->decimal_point, charset.c_str(), '.'));
}

}  // namespace hensai
