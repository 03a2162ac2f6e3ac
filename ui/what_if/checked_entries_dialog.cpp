/*
 * Builds the shared frame of a dialog whose entries are checked at each edit. A derived class
 * makes its fields first, then calls AddFoot before LayOut, which places the widgets AddFoot made.
 * CheckOnChange ties edits to the derived Check, which can hand its reading of terms and entries
 * to ShowUse and return the verdict.
 */
#include "ui/what_if/checked_entries_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "calc/number/errors.h"
#include "ui/application.h"
#include "ui/what_if/error_label.h"

namespace hensai {

CheckedEntriesDialog::CheckedEntriesDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setAccessibleName(title);
    // Without this, Qt could end the application when this is the last window closed.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void CheckedEntriesDialog::AddFoot(const QString& usedName, const QString& messageName)
{
    Used = new QLabel(this);
    Used->setWordWrap(true);
    Used->setAccessibleName(usedName);
    Message = NewErrorLabel(this, messageName);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

void CheckedEntriesDialog::AddRow(QFormLayout* form, const QString& label, QWidget* field, const QString& unit,
                                  QWidget* second)
{
    auto* text = new QLabel(label, this);
    text->setBuddy(field);
    // A lone field fills the form's column; otherwise the stretch below keeps field, unit and
    // second packed to the left.
    if (unit.isEmpty() && second == nullptr) {
        form->addRow(text, field);
        return;
    }
    auto* line = new QHBoxLayout;
    line->addWidget(field);
    line->addWidget(new QLabel(unit, this));
    if (second != nullptr)
        line->addWidget(second);
    line->addStretch();
    form->addRow(text, line);
}

void CheckedEntriesDialog::LayOut(QWidget* top, QFormLayout* entries, const QString& note)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    if (top != nullptr)
        layout->addWidget(top);
    layout->addLayout(entries);
    layout->addWidget(Used);
    layout->addWidget(Message);
    if (!note.isEmpty())
        layout->addWidget(new QLabel(note, this));
    layout->addLayout(buttons);
}

void CheckedEntriesDialog::CheckOnChange(std::initializer_list<QLineEdit*> boxes,
                                         std::initializer_list<QComboBox*> choices,
                                         std::initializer_list<QCheckBox*> ticks)
{
    // Check's result is dropped here, so changed() follows a refusal too. Connecting runs no check
    // by itself: the first comes with the first change.
    const auto check = [this] {
        Application::RunHandler([this] { Check(); });
        emit changed();
    };
    for (QLineEdit* box : boxes)
        connect(box, &QLineEdit::textChanged, this, check);
    for (QComboBox* box : choices)
        connect(box, &QComboBox::currentIndexChanged, this, check);
    for (QCheckBox* box : ticks)
        connect(box, &QCheckBox::toggled, this, check);
}

bool CheckedEntriesDialog::ShowUse(const std::function<void()>& readTerms, const std::function<QString()>& use)
{
    // Two separate tries tell unreadable terms, which are no refusal of the entries, from an Error
    // raised by the entries themselves. Other exception types pass through to the caller.
    try {
        readTerms();
    } catch (const Error&) {
        Describe(Used, QStringLiteral("借入の条件が読めないため、計算のときに確かめます"));
        return true;
    }
    try {
        Describe(Used, use());
        return true;
    } catch (const Error& error) {
        // use() threw before Describe ran, so Used still holds the previous wording and is
        // emptied.
        Describe(Used, {});
        ShowRefusal(Message, QString::fromStdString(error.what()));
        return false;
    }
}

}  // namespace hensai
