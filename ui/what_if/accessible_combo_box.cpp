/*
 * Installs a factory with Qt's accessibility framework that supplies the interface for plain combo
 * boxes. The interface holds no text of its own: each query goes back to the widget, so a name or
 * item changed later is heard at once.
 */
#include "ui/what_if/accessible_combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace hensai {

namespace {

class AccessibleComboBox : public QAccessibleWidget {
public:
    explicit AccessibleComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text type) const override
    {
        // The current item answers for the value, and for the name while no accessible name is
        // set, so an unnamed box still says something.
        if (type == QAccessible::Value || (type == QAccessible::Name && Box()->accessibleName().isEmpty()))
            return Box()->currentText();
        return QAccessibleWidget::text(type);
    }
    // The list it pops up, as Qt's own combo box has it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && child->object() == Box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            Box()->showPopup();
    }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

// Returning null for other objects and for editable boxes leaves them to whatever interface Qt
// would otherwise give them.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* box = qobject_cast<QComboBox*>(object);
    // Made once, perhaps before the name is set: the name is read when asked.
    if (box == nullptr || box->isEditable())
        return nullptr;
    return new AccessibleComboBox(box);
}

}  // namespace

void NameComboBoxesByTheirAccessibleNames()
{
    // The static's initializer runs once, so repeated calls install a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace hensai
