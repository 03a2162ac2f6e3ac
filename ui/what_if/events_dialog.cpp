#include "ui/what_if/events_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "calc/number/errors.h"
#include "calc/terms/parse.h"
#include "ui/application.h"

namespace hensai {

namespace {

const QString kPrepayment = QStringLiteral("繰上返済");
const QString kRateChange = QStringLiteral("金利変更");
const QString kShorten = QStringLiteral("期間短縮型");
const QString kReduce = QStringLiteral("返済額軽減型");

QString ModeName(PrepaymentMode mode) { return mode == PrepaymentMode::Shorten ? kShorten : kReduce; }

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Terms under which any date is a payment date: an entry's texts are still
// checked when the loan's own terms do not read.
LoanTerms TermsWithPaymentOn(std::int32_t year, std::int32_t month)
{
    LoanInputs inputs;
    inputs.SyokaiNen = std::to_string(year);
    inputs.SyokaiTsuki = std::to_string(month);
    LoanTerms terms;
    ReadInput(inputs, terms);
    return terms;
}

}  // namespace

QString EventCaption(const EventInput& event)
{
    const QString date = Text(DateText({event.year, event.month}));
    if (event.kind == ScheduleEvent::Kind::RateChange)
        return QStringLiteral("%1 %2 %3 %").arg(kRateChange, date, Text(event.text));
    return QStringLiteral("%1 %2 %3 円 %4").arg(kPrepayment, date, Text(event.text), ModeName(event.mode));
}

EventsDialog::EventsDialog(std::function<LoanTerms()> terms, QWidget* parent)
    : QDialog(parent), terms_(std::move(terms))
{
    setWindowTitle(QStringLiteral("繰上返済・金利変更"));
    // Open or not, it never keeps the program running once the window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAccessibleName(QStringLiteral("繰上返済・金利変更"));

    List = new QTreeWidget(this);
    List->setAccessibleName(QStringLiteral("繰上返済・金利変更の一覧"));
    List->setHeaderLabels({QStringLiteral("種類"), QStringLiteral("年月"), QStringLiteral("金額・利率"),
                           QStringLiteral("方式")});
    List->setRootIsDecorated(false);
    List->setAllColumnsShowFocus(true);
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    List->setMinimumHeight(140);

    EntryKind = new QComboBox(this);
    EntryKind->addItems({kPrepayment, kRateChange});
    EntryKind->setAccessibleName(QStringLiteral("種類"));
    EntryYear = new QLineEdit(this);
    EntryYear->setAccessibleName(QStringLiteral("年"));
    EntryYear->setMaximumWidth(70);
    EntryMonth = new QLineEdit(this);
    EntryMonth->setAccessibleName(QStringLiteral("月"));
    EntryMonth->setMaximumWidth(40);
    EntryValue = new QLineEdit(this);
    EntryValue->setMaximumWidth(120);
    EntryUnit = new QLabel(this);
    EntryMode = new QComboBox(this);
    EntryMode->addItems({kShorten, kReduce});
    EntryMode->setAccessibleName(QStringLiteral("方式"));
    Message = new QLabel(this);
    Message->setWordWrap(true);
    Message->setAccessibleName(QStringLiteral("入力の誤り"));
    QPalette warning = Message->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    Message->setPalette(warning);

    AddButton = new QPushButton(QStringLiteral("追加(&A)"), this);
    ChangeButton = new QPushButton(QStringLiteral("変更(&C)"), this);
    RemoveButton = new QPushButton(QStringLiteral("削除(&D)"), this);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    AddButton->setDefault(true);

    auto* date = new QHBoxLayout;
    date->addWidget(EntryYear);
    date->addWidget(new QLabel(QStringLiteral("年"), this));
    date->addWidget(EntryMonth);
    date->addWidget(new QLabel(QStringLiteral("月の返済の後"), this));
    date->addStretch();
    auto* value = new QHBoxLayout;
    value->addWidget(EntryValue);
    value->addWidget(EntryUnit);
    value->addStretch();
    auto* entry = new QFormLayout;
    entry->addRow(QStringLiteral("種類(&K)"), EntryKind);
    entry->addRow(QStringLiteral("年月(&Y)"), date);
    auto* valueLabel = new QLabel(QStringLiteral("金額・利率(&V)"), this);
    valueLabel->setBuddy(EntryValue);
    entry->addRow(valueLabel, value);
    entry->addRow(QStringLiteral("方式(&M)"), EntryMode);
    static_cast<QLabel*>(entry->labelForField(date))->setBuddy(EntryYear);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {AddButton, ChangeButton, RemoveButton})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    auto* listLabel = new QLabel(QStringLiteral("次に計算するときに使われます(&L)"), this);
    listLabel->setBuddy(List);
    layout->addWidget(listLabel);
    layout->addWidget(List, 1);
    layout->addLayout(entry);
    layout->addWidget(Message);
    layout->addLayout(buttons);

    const auto handled = [this](auto action) { return [this, action] { Application::RunHandler([&] { action(); }); }; };
    connect(AddButton, &QPushButton::clicked, this, handled([this] { AddEntry(); }));
    connect(ChangeButton, &QPushButton::clicked, this, handled([this] { ChangeEntry(); }));
    connect(RemoveButton, &QPushButton::clicked, this, handled([this] { RemoveSelected(); }));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(EntryKind, &QComboBox::currentIndexChanged, this, [this] { ShowKind(); });
    connect(List, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelected(); });

    // The entry in reading order, then its buttons, then the list.
    QWidget* const order[] = {EntryKind, EntryYear, EntryMonth, EntryValue, EntryMode, AddButton,
                              ChangeButton, RemoveButton, CloseButton, List};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    ShowKind();
    ShowSelected();
    resize(430, 380);
}

void EventsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Opened to enter an event: the date first.
    EntryYear->setFocus();
    EntryYear->selectAll();
}

void EventsDialog::ShowKind()
{
    const bool prepayment = EntryKind->currentIndex() == 0;
    EntryUnit->setText(prepayment ? QStringLiteral("円") : QStringLiteral("％ (年利)"));
    EntryValue->setAccessibleName(prepayment ? QStringLiteral("金額（円）") : QStringLiteral("利率（年％）"));
    EntryMode->setEnabled(prepayment);
}

void EventsDialog::ShowSelected()
{
    const int row = List->currentItem() != nullptr && List->currentItem()->isSelected()
                        ? List->indexOfTopLevelItem(List->currentItem())
                        : -1;
    ChangeButton->setEnabled(row >= 0);
    RemoveButton->setEnabled(row >= 0);
    if (row < 0)
        return;
    const EventInput& event = events_[static_cast<std::size_t>(row)];
    EntryKind->setCurrentIndex(event.kind == ScheduleEvent::Kind::Prepayment ? 0 : 1);
    EntryYear->setText(QString::number(event.year));
    EntryMonth->setText(QString::number(event.month));
    EntryValue->setText(Text(event.text));
    EntryMode->setCurrentIndex(event.mode == PrepaymentMode::Shorten ? 0 : 1);
}

void EventsDialog::FillList()
{
    List->clear();
    for (const EventInput& event : events_) {
        const bool prepayment = event.kind == ScheduleEvent::Kind::Prepayment;
        auto* item = new QTreeWidgetItem(
            List, {prepayment ? kPrepayment : kRateChange, Text(DateText({event.year, event.month})),
                   Text(event.text) + (prepayment ? QStringLiteral(" 円") : QStringLiteral(" %")),
                   prepayment ? ModeName(event.mode) : QString()});
        item->setData(0, Qt::AccessibleTextRole, EventCaption(event));
    }
    emit eventsChanged();
}

void EventsDialog::Refuse(const QString& message, QLineEdit* box)
{
    Message->setText(message);
    box->setFocus();
    box->selectAll();
}

std::optional<EventInput> EventsDialog::CheckedEntry()
{
    Message->clear();
    EventInput event{EntryKind->currentIndex() == 0 ? ScheduleEvent::Kind::Prepayment
                                                     : ScheduleEvent::Kind::RateChange,
                     0, 0, EntryValue->text().toStdString(),
                     EntryMode->currentIndex() == 0 ? PrepaymentMode::Shorten : PrepaymentMode::Reduce};
    // What is refused is shown beside the entry, not in an error box: the
    // entry stays to be mended.
    for (auto [box, part] : {std::pair{EntryYear, &event.year}, std::pair{EntryMonth, &event.month}}) {
        try {
            *part = ParseInteger(box->text().toStdString());
        } catch (const Error& error) {
            Refuse(box->accessibleName() + QStringLiteral(": ") + ShownMessage(Text(error.what())), box);
            return std::nullopt;
        }
    }
    try {
        ReadEvents({event}, TermsWithPaymentOn(event.year, event.month));
    } catch (const Error& error) {
        Refuse(ShownMessage(Text(error.what())), EntryValue);
        return std::nullopt;
    }
    // The date against the loan's terms, when they read; otherwise the press checks it.
    LoanTerms terms;
    try {
        terms = terms_();
    } catch (const Error&) {
        Message->setText(QStringLiteral("借入の条件が読めないため、年月は計算のときに確かめます"));
        return event;
    }
    try {
        ReadEvents({event}, terms);
    } catch (const Error& error) {
        Refuse(ShownMessage(Text(error.what())), EntryYear);
        return std::nullopt;
    }
    return event;
}

bool EventsDialog::AddEntry()
{
    const std::optional<EventInput> event = CheckedEntry();
    if (!event)
        return false;
    events_.push_back(*event);
    FillList();
    List->clearSelection();
    EntryValue->setFocus();
    return true;
}

bool EventsDialog::ChangeEntry()
{
    const int row = List->indexOfTopLevelItem(List->currentItem());
    if (row < 0)
        return false;
    const std::optional<EventInput> event = CheckedEntry();
    if (!event)
        return false;
    events_[static_cast<std::size_t>(row)] = *event;
    FillList();
    List->setCurrentItem(List->topLevelItem(row));
    return true;
}

void EventsDialog::RemoveSelected()
{
    const int row = List->indexOfTopLevelItem(List->currentItem());
    if (row < 0)
        return;
    events_.erase(events_.begin() + row);
    FillList();
    Message->clear();
}

}  // namespace hensai
