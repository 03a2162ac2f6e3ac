/*
 * Makes the red message labels of the dialogs and writes to them, keeping the visible text and the
 * screen reader's description the same.
 */
#include "ui/what_if/error_label.h"

#include <QAccessible>
#include <QColor>
#include <QPalette>

#include "ui/application.h"

namespace hensai {

QLabel* NewErrorLabel(QWidget* parent, const QString& accessibleName)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAccessibleName(accessibleName);
    QPalette warning = label->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    label->setPalette(warning);
    return label;
}

QString LineMessage(const QString& message) { return ShownMessage(message, kShownInLine); }

void Describe(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
}

void ShowRefusal(QLabel* label, const QString& message)
{
    Describe(label, LineMessage(message));
    // Raised only after Describe has set the text, so that a screen reader answering the alert
    // finds the new message.
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace hensai
