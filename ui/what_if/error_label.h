// The line beside a dialog's entries that says what is wrong with them.
#pragma once

#include <QLabel>
#include <QString>

namespace hensai {

// A wrapping label in the error colour, named for screen readers.
QLabel* NewErrorLabel(QWidget* parent, const QString& accessibleName);

// The message as such a line shows it: a quoted input cut shorter than in
// the error box, so that the line wraps within its dialog.
constexpr qsizetype kShownInLine = 32;
QString LineMessage(const QString& message);

// A label's text, and its description for screen readers, at once.
void Describe(QLabel* label, const QString& text);

// An entry's refusal in its error label, as such a line shows it, said at
// once to screen readers.
void ShowRefusal(QLabel* label, const QString& message);

}  // namespace hensai
