// The process-wide group and decimal separators used by the listing's
// amounts and by the reading of the interest rate.
#pragma once

namespace hensai {

char GroupSeparator();
char DecimalSeparator();
void SetSeparators(char group, char decimal);

// Takes both from the user's locale (LC_NUMERIC after setlocale(LC_ALL, "")).
// Only a one-byte separator is used; anything else falls back to "," and ".".
void ReadLocaleSeparators();

}  // namespace hensai
