// Combo boxes named by what they choose ("種類", "方式"), not by their value:
// Qt on Linux names a combo box by its current item, so a screen reader
// would announce "繰上返済 combo box" with nothing saying what it is for.
#pragma once

namespace hensai {

// From now on, a combo box with an accessible name is read by that name,
// its current item as its value.
void NameComboBoxesByTheirAccessibleNames();

}  // namespace hensai
