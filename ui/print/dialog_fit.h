// Qt's printing dialogs are laid out for a large screen: on one of the
// window's design size its printer properties stand taller than the screen,
// their OK and キャンセル below it.
#pragma once

#include <QObject>

class QDialog;

namespace hensai {

// While it lives, a dialog that is `owner` or one it opens (Qt's printer
// properties) and would stand taller than its screen, frame included, is
// shown as tall as the screen, its title bar at the screen's top, with its
// contents in a scroll area above its buttons; the scroll follows the
// keyboard's focus. Dialogs that fit stay as Qt lays them out.
class FitDialogsOnScreen : public QObject {
public:
    explicit FitDialogsOnScreen(QDialog& owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog& owner_;
};

}  // namespace hensai
