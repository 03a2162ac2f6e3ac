/*
 * Keeps one pair of separator characters for the whole process, which ReadLocaleSeparators
 * replaces through SetSeparators with what the C library reports for the user's locale.
 */
#include "calc/separators.h"

#include <clocale>
#include <cstring>

namespace hensai {

namespace {
char groupSeparator = ',';
char decimalSeparator = '.';

// An empty text or one of several bytes gives the fallback, and so does null.
char SingleByteOr(const char* text, char fallback)
{
    return text != nullptr && std::strlen(text) == 1 ? text[0] : fallback;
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
    SetSeparators(SingleByteOr(conventions->thousands_sep, ','),
                  SingleByteOr(conventions->decimal_point, '.'));
}

}  // namespace hensai
