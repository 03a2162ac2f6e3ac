// The line beside a dialog's entries that says what is wrong with them.
#pragma once

#include <QLabel>
#include <QString>

namespace hensai {

// A wrapping label in the error colour, named for screen readers.
QLabel* NewErrorLabel(QWidget* parent, const QString& accessibleName);

}  // namespace hensai
