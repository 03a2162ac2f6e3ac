/*
 * Formats an amount with the current separators, then converts the CP932 bytes to a QString.
 */
#include "ui/what_if/amount_text.h"

#include "calc/terms/separators.h"
#include "calc/text/cp932.h"
#include "calc/text/listing.h"

namespace hensai {

QString AmountText(double amount)
{
    return QString::fromStdString(Cp932ToUtf8(FormatAmount(amount, CurrentSeparators())));
}

}  // namespace hensai
