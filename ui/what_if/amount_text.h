// An amount as the window writes it: with the separators of the locale.
#pragma once

#include <QString>

namespace hensai {

QString AmountText(double amount);

}  // namespace hensai
