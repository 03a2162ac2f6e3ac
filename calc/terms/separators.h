// The process-wide group and decimal separators used by the listing's
// amounts and by the reading of the interest rate.
#pragma once

namespace hensai {

struct Separators {
    char group = ',';
    char decimal = '.';
};

char GroupSeparator();
char DecimalSeparator();
void SetSeparators(char group, char decimal);

// Both at once, for a listing that keeps the separators of the moment it
// was started while its lines are made later.
Separators CurrentSeparators();

// Takes both from the user's locale (LC_NUMERIC after setlocale(LC_ALL, "")).
// Each is taken as its one-byte form in code page 932, the listing's encoding;
// one that has none there falls back to "," and ".".
void ReadLocaleSeparators();

}  // namespace hensai
