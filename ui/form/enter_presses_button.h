// Enter (Return or the keypad's Enter) on a focused button presses it, as
// Space does. Qt presses only auto-default buttons on Enter, and those can
// become default buttons; here no button is a default one, so Enter in an
// edit box still presses nothing.
#pragma once

#include <QObject>

namespace hensai {

class EnterPressesButton : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace hensai
