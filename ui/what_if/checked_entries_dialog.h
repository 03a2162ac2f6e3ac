// A dialog of entries for the next press, checked as they change: beneath
// them, what the press will make of them, or why it would refuse them in the
// press's own words, then 閉じる.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <initializer_list>

namespace hensai {

class CheckedEntriesDialog : public QDialog {
    Q_OBJECT

public:
    // What the press will make of the entries, or why it would refuse them.
    QLabel* Used = nullptr;
    QLabel* Message = nullptr;
    QPushButton* CloseButton = nullptr;

    // Checks the entries against the terms as the press does, showing what
    // they mean or the refusal beside them; true when the press would take them.
    virtual bool Check() = 0;

signals:
    void changed();

protected:
    // Titled `title`, for screen readers too; closing it leaves the window open.
    CheckedEntriesDialog(const QString& title, QWidget* parent);

    // Makes Used, Message and CloseButton, each named for screen readers:
    // after the entries, so that the keyboard reaches 閉じる last.
    void AddFoot(const QString& usedName, const QString& messageName);
    // A row of the entries: `label` names `field` by its letter; the unit,
    // and `second`, stand after the field.
    void AddRow(QFormLayout* form, const QString& label, QWidget* field, const QString& unit = {},
                QWidget* second = nullptr);
    // The dialog's layout: `top` when given, the entries, Used, Message,
    // the note when there is one, and 閉じる at the foot.
    void LayOut(QWidget* top, QFormLayout* entries, const QString& note = {});
    // Every change of these checks the entries again and tells the window.
    void CheckOnChange(std::initializer_list<QLineEdit*> boxes, std::initializer_list<QComboBox*> choices,
                       std::initializer_list<QCheckBox*> ticks);
    // Shows in Used what `use` words of the entries, or the press's refusal
    // in Message; true unless refused. `readTerms` reads the window's terms:
    // while they cannot be read, the press checks the entries itself.
    bool ShowUse(const std::function<void()>& readTerms, const std::function<QString()>& use);
};

}  // namespace hensai
