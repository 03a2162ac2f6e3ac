/*
 * Turns an Enter key press without Shift, Ctrl or Alt into a click of the button it is installed
 * on.
 */
#include "ui/form/enter_presses_button.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace hensai {

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!enter || button == nullptr || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A held key clicks once: its repeats are swallowed here without another click.
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

}  // namespace hensai
