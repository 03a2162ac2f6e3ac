/*
 * Edits the loan events, the bonus part and the five-year rule, and hands them out together
 * through Scenario. CheckedEntry turns the typed boxes into an EventInput or refuses them beside
 * the box; accepted events go into events_, and FillList rebuilds the tree from it, so tree row n
 * is element n of events_. FillList silences the tree and loses its selection, so its callers
 * finish with SetCurrentRow, which also sets the buttons right. The bonus part and the rule live
 * only in their widgets, and CheckBonus checks them together with the events.
 */
#include "ui/what_if/events_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

#include "calc/number/errors.h"
#include "calc/terms/separators.h"
#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/listing.h"
#include "calc/terms/parse.h"
#include "ui/application.h"
#include "ui/what_if/accessible_combo_box.h"
#include "ui/what_if/error_label.h"

namespace hensai {

namespace {

const QString kPrepayment = QStringLiteral("繰上返済");
const QString kRateChange = QStringLiteral("金利変更");
const QString kRefinance = QStringLiteral("借り換え");
const QString kRatePath = QStringLiteral("金利上昇");
// The position here is the position in EntryKind, so the items added in the constructor must keep
// this order: item 2 is 借り換え and kKinds[2] is Refinance.
const ScheduleEvent::Kind kKinds[] = {ScheduleEvent::Kind::Prepayment, ScheduleEvent::Kind::RateChange,
                                      ScheduleEvent::Kind::Refinance, ScheduleEvent::Kind::RatePath};

// The way back from a kind to its item. A kind missing from kKinds would give 4, one past the last
// item, so a new kind needs its place in the table as well as in the box.
int KindIndex(ScheduleEvent::Kind kind)
{
    return static_cast<int>(std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds));
}

// The choices of 方式, in the order of PrepaymentMode.
const PrepaymentMode kModes[] = {PrepaymentMode::Shorten, PrepaymentMode::Reduce, PrepaymentMode::Keep};

QString ModeText(PrepaymentMode mode) { return QString::fromUtf8(ModeName(mode)); }

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// An accepted entry's amount, grouped as the listing groups amounts; its
// text as typed where it does not read (it is checked when pressed).
QString AmountText(const EventInput& event)
{
    try {
        // Text decodes UTF-8, so the formatted amount is converted from CP932 first.
        return Text(Cp932ToUtf8(FormatAmount(ParseInteger(event.text), CurrentSeparators())));
    } catch (const Error&) {
        return Text(event.text);
    }
}

// Terms under which any date is a payment date: an entry's texts are still
// checked when the loan's own terms do not read.
LoanTerms TermsWithPaymentOn(std::int32_t year, std::int32_t month)
{
    // Only the two date inputs are set, to the event's own year and month; the rest keep the
    // defaults of LoanInputs. Nothing here depends on what the user typed for the loan.
    LoanInputs inputs;
    inputs.SyokaiNen = std::to_string(year);
    inputs.SyokaiTsuki = std::to_string(month);
    LoanTerms terms;
    ReadInput(inputs, terms);
    return terms;
}

// A refinance's rows and costs as the list shows them.
QString RefinanceTerms(const EventInput& event)
{
    // An empty row count means the rows still left, not zero. Rows of 240 without costs read "240
    // 回"; costs, when there are some, follow after a comma with the way they are paid.
    QString terms = event.rows.empty() ? QStringLiteral("残りの回数") : Text(event.rows) + QStringLiteral(" 回");
    // AmountText takes an event but reads only its text, so the costs are wrapped in a throwaway
    // one to be grouped like other amounts.
    if (!event.costs.empty())
        terms += QStringLiteral(", 諸費用 %1 円 (%2)")
                     .arg(AmountText({ScheduleEvent::Kind::Prepayment, 0, 0, event.costs}),
                          event.costsAdded ? QStringLiteral("借入に加算") : QStringLiteral("現金"));
    return terms;
}

// A rise path's interval, count and limit as the list shows them.
QString PathTerms(const EventInput& event)
{
    // A value of -0.25 every 6 months, 4 times, with a limit of 0.5 reads "6 か月ごと 4 回, 下限 0.5 %".
    // The minus sign alone decides between 下限 and 上限.
    QString terms = QStringLiteral("%1 か月ごと %2 回").arg(Text(event.every), Text(event.count));
    if (!event.limit.empty())
        terms += QStringLiteral(", %1 %2 %").arg(event.text.starts_with('-') ? QStringLiteral("下限") : QStringLiteral("上限"),
                                                  Text(event.limit));
    return terms;
}

QString KindName(ScheduleEvent::Kind kind)
{
    switch (kind) {
    case ScheduleEvent::Kind::Prepayment:
        return kPrepayment;
    case ScheduleEvent::Kind::Refinance:
        return kRefinance;
    case ScheduleEvent::Kind::RatePath:
        return kRatePath;
    // RateChange has no case of its own and gets its name after the switch, as would a kind added
    // later without one.
    default:
        break;
    }
    return kRateChange;
}

}  // namespace

// One line of text for an event, which FillList also gives to screen readers as the row's text.
// The first three kinds return early, so what reaches the last line is written as a prepayment,
// with an amount and a mode.
QString EventCaption(const EventInput& event)
{
    const QString date = Text(DateText({event.year, event.month}));
    // The texts go in through a single arg call, which replaces all the numbers in one pass, so a
    // typed value that itself holds something like %2 is not taken for a placeholder.
    if (event.kind == ScheduleEvent::Kind::RatePath)
        return QStringLiteral("%1 %2 から %3 % ずつ %4").arg(kRatePath, date, Text(event.text), PathTerms(event));
    if (event.kind == ScheduleEvent::Kind::RateChange)
        return QStringLiteral("%1 %2 %3 %").arg(kRateChange, date, Text(event.text));
    if (event.kind == ScheduleEvent::Kind::Refinance)
        return QStringLiteral("%1 %2 %3 % %4").arg(kRefinance, date, Text(event.text), RefinanceTerms(event));
    return QStringLiteral("%1 %2 %3 円 %4").arg(kPrepayment, date, AmountText(event), ModeText(event.mode));
}

// The amount passes through AmountText in a throwaway event, so one that does not read appears as
// it was typed.
QString BonusCaption(const BonusInput& bonus)
{
    const auto [a, b] = BonusMonths(bonus.month);
    return QStringLiteral("ボーナス併用払い %1 円 %2月・%3月")
        .arg(AmountText({ScheduleEvent::Kind::Prepayment, 0, 0, bonus.amount}))
        .arg(a)
        .arg(b);
}

// The widgets are made and laid out first, then connected, and ShowKind and ShowSelected run last:
// the choices set before the connections told no one, so captions and enabled states still have to
// be brought into line. The callback is called afresh at the checks that need the loan's terms, so
// what it captures must outlive the dialog.
EventsDialog::EventsDialog(std::function<LoanTerms()> terms, QWidget* parent)
    : QDialog(parent), terms_(std::move(terms))
{
    setWindowTitle(QStringLiteral("繰上返済・金利変更"));
    // Open or not, it never keeps the program running once the window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAccessibleName(QStringLiteral("繰上返済・金利変更"));
    NameComboBoxesByTheirAccessibleNames();

    List = new QTreeWidget(this);
    List->setAccessibleName(QStringLiteral("繰上返済・金利変更の一覧"));
    // The four headings match by position the four texts FillList gives each row.
    List->setHeaderLabels({QStringLiteral("種類"), QStringLiteral("年月"), QStringLiteral("金額・利率"),
                           QStringLiteral("方式")});
    List->setRootIsDecorated(false);
    List->setAllColumnsShowFocus(true);
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    List->setMinimumHeight(140);

    EntryKind = new QComboBox(this);
    EntryKind->addItems({kPrepayment, kRateChange, kRefinance, kRatePath});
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
    for (const PrepaymentMode mode : kModes)
        EntryMode->addItem(ModeText(mode));
    EntryMode->setToolTip(QStringLiteral("期間短縮型: 期間を縮め、返済額を組み直す (少し下がることがある)\n"
                                         "返済額軽減型: 期間はそのまま、返済額を下げる\n"
                                         "期間短縮型（返済額据置）: 銀行と同じく返済額はそのまま、"
                                         "元金分で賄える回を丸ごと繰り上げる (端数は繰上返済されない)"));
    EntryMode->setAccessibleName(QStringLiteral("方式"));
    EntryRows = new QLineEdit(this);
    EntryRows->setAccessibleName(QStringLiteral("借り換え後の返済回数"));
    EntryRows->setPlaceholderText(QStringLiteral("残りの回数"));
    EntryRows->setMaximumWidth(120);
    EntryCosts = new QLineEdit(this);
    EntryCosts->setAccessibleName(QStringLiteral("諸費用（円）"));
    EntryCosts->setPlaceholderText(QStringLiteral("0"));
    EntryCosts->setMaximumWidth(120);
    EntryCosts->setToolTip(QStringLiteral("事務手数料、保証料、登記費用、印紙税、司法書士報酬など"));
    EntryCostsPaid = new QComboBox(this);
    // Position 1 stands for costs added to the loan; CheckedEntry and ShowSelected both count on
    // it.
    EntryCostsPaid->addItems({QStringLiteral("現金で払う"), QStringLiteral("借入に加算")});
    EntryCostsPaid->setAccessibleName(QStringLiteral("諸費用の払い方"));
    EntryEvery = new QLineEdit(this);
    EntryEvery->setAccessibleName(QStringLiteral("間隔（か月）"));
    EntryEvery->setMaximumWidth(70);
    EntryCount = new QLineEdit(this);
    EntryCount->setAccessibleName(QStringLiteral("回数"));
    EntryCount->setMaximumWidth(70);
    EntryLimit = new QLineEdit(this);
    EntryLimit->setAccessibleName(QStringLiteral("上限（年％）"));
    EntryLimit->setPlaceholderText(QStringLiteral("なし"));
    EntryLimit->setMaximumWidth(120);
    EntryLimit->setToolTip(QStringLiteral("金利はここで止まります (下げるときは下限)"));
    Message = NewErrorLabel(this, QStringLiteral("入力の誤り"));

    AddButton = new QPushButton(QStringLiteral("追加(&A)"), this);
    ChangeButton = new QPushButton(QStringLiteral("変更(&C)"), this);
    RemoveButton = new QPushButton(QStringLiteral("削除(&D)"), this);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    DeductionButton = new QPushButton(QStringLiteral("住宅ローン控除(&J)…"), this);
    DeductionButton->setAccessibleName(QStringLiteral("住宅ローン控除…"));
    // Push buttons in a QDialog are auto-default, so one that takes the focus would become the
    // button Enter presses. With this off, here and on the two buttons below, Enter stays with
    // adding or changing an event.
    DeductionButton->setAutoDefault(false);
    BorrowingButton = new QPushButton(QStringLiteral("借入可能額・返済期間(&Q)…"), this);
    BorrowingButton->setAccessibleName(QStringLiteral("借入可能額・返済期間…"));
    BorrowingButton->setAutoDefault(false);
    CostsButton = new QPushButton(QStringLiteral("諸費用・年齢(&G)…"), this);
    CostsButton->setAccessibleName(QStringLiteral("諸費用・年齢…"));
    CostsButton->setAutoDefault(false);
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
    // Left without text, like valueLabel_ below, because ShowKind writes both captions according
    // to the kind. The buddy is set by hand since QFormLayout sets one only when the field is a
    // widget, and here it is a layout; without it the shortcut letter would lead nowhere.
    dateLabel_ = new QLabel(this);
    dateLabel_->setBuddy(EntryYear);
    entry->addRow(dateLabel_, date);
    valueLabel_ = new QLabel(this);
    valueLabel_->setBuddy(EntryValue);
    entry->addRow(valueLabel_, value);
    entry->addRow(QStringLiteral("方式(&M)"), EntryMode);
    auto* rowsLabel = new QLabel(QStringLiteral("返済回数(&N)"), this);
    rowsLabel->setBuddy(EntryRows);
    auto* rows = new QHBoxLayout;
    rows->addWidget(EntryRows);
    rows->addWidget(new QLabel(QStringLiteral("回"), this));
    rows->addStretch();
    entry->addRow(rowsLabel, rows);
    auto* costsLabel = new QLabel(QStringLiteral("諸費用(&S)"), this);
    costsLabel->setBuddy(EntryCosts);
    auto* costs = new QHBoxLayout;
    costs->addWidget(EntryCosts);
    costs->addWidget(new QLabel(QStringLiteral("円"), this));
    costs->addWidget(EntryCostsPaid);
    costs->addStretch();
    entry->addRow(costsLabel, costs);
    auto* everyLabel = new QLabel(QStringLiteral("間隔(&I)"), this);
    everyLabel->setBuddy(EntryEvery);
    auto* every = new QHBoxLayout;
    every->addWidget(EntryEvery);
    every->addWidget(new QLabel(QStringLiteral("か月"), this));
    every->addSpacing(12);
    auto* countLabel = new QLabel(QStringLiteral("回数(&T)"), this);
    countLabel->setBuddy(EntryCount);
    every->addWidget(countLabel);
    every->addWidget(EntryCount);
    every->addWidget(new QLabel(QStringLiteral("回"), this));
    every->addStretch();
    entry->addRow(everyLabel, every);
    LimitLabel = new QLabel(QStringLiteral("上限(&U)"), this);
    LimitLabel->setBuddy(EntryLimit);
    auto* limit = new QHBoxLayout;
    limit->addWidget(EntryLimit);
    limit->addWidget(new QLabel(QStringLiteral("％"), this));
    limit->addStretch();
    entry->addRow(LimitLabel, limit);
    BonusAmount = new QLineEdit(this);
    BonusAmount->setAccessibleName(QStringLiteral("ボーナス返済分"));
    // Room for ten digits, the most a box reads.
    BonusAmount->setMinimumWidth(BonusAmount->fontMetrics().horizontalAdvance(QString(11, QLatin1Char('0'))) + 12);
    BonusAmount->setPlaceholderText(QStringLiteral("なし"));
    BonusMonths = new QComboBox(this);
    BonusMonths->setAccessibleName(QStringLiteral("ボーナス月"));
    // Each item carries its first month as data, and its position is that month less one: month 6
    // makes "6月・12月" at position 5 with data 6. Bonus reads the data, while SetScenario relies on
    // the position.
    for (int month = 1; month <= 6; ++month)
        BonusMonths->addItem(QStringLiteral("%1月・%2月").arg(month).arg(month + 6), month);
    BonusMonths->setCurrentIndex(5);  // 6月・12月, the usual pair
    // A label apart from Message, so that checking the bonus part does not wipe out an event's
    // refusal, nor the reverse.
    BonusMessage = NewErrorLabel(this, QStringLiteral("ボーナス併用払いの誤り"));
    auto* bonusBox = new QGroupBox(QStringLiteral("ボーナス併用払い"), this);
    auto* bonusForm = new QFormLayout(bonusBox);
    auto* bonusAmountRow = new QHBoxLayout;
    bonusAmountRow->addWidget(BonusAmount);
    bonusAmountRow->addWidget(new QLabel(QStringLiteral("円 (借入金額のうちボーナス月に返す分)"), this));
    bonusAmountRow->addStretch();
    auto* bonusAmountLabel = new QLabel(QStringLiteral("ボーナス返済分(&B)"), this);
    bonusAmountLabel->setBuddy(BonusAmount);
    bonusForm->addRow(bonusAmountLabel, bonusAmountRow);
    auto* bonusMonthsLabel = new QLabel(QStringLiteral("ボーナス月(&O)"), this);
    bonusMonthsLabel->setBuddy(BonusMonths);
    bonusForm->addRow(bonusMonthsLabel, BonusMonths);
    bonusForm->addRow(BonusMessage);

    FiveYearRule = new QCheckBox(QStringLiteral("5年ルール・125%ルール(&R)"), this);
    FiveYearRule->setAccessibleName(QStringLiteral("5年ルール・125%ルール"));
    FiveYearRule->setToolTip(QStringLiteral("変動金利の元利均等返済: 金利が変わっても返済額は5年ごとに見直し、"
                                            "上がるのは前の1.25倍まで; 払えなかった利息は未払利息として最後に精算します"));
    FiveYearRuleNote = new QLabel(QStringLiteral("元利均等返済に適用されます (元金均等返済には適用されません)"), this);
    FiveYearRuleNote->setWordWrap(true);
    // The note is a label of its own, so the check box repeats it as a description for those who
    // reach only the box.
    FiveYearRule->setAccessibleDescription(FiveYearRuleNote->text());

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {AddButton, ChangeButton, RemoveButton})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    // In a scrolling page: on a screen lower than the dialog, every entry
    // is still there, scrolled to as the keyboard reaches it.
    auto* page = new QWidget;
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroller);
    // The widgets were made with the dialog as parent; placing them in this layout moves them
    // under the page. The focus handler below relies on that when it asks whether the page is an
    // ancestor.
    auto* layout = new QVBoxLayout(page);
    auto* listLabel = new QLabel(QStringLiteral("次に計算するときに使われます(&L)"), this);
    listLabel->setBuddy(List);
    layout->addWidget(listLabel);
    layout->addWidget(List, 1);
    layout->addLayout(entry);
    layout->addWidget(FiveYearRule);
    layout->addWidget(FiveYearRuleNote);
    layout->addWidget(Message);
    layout->addLayout(buttons);
    layout->addWidget(bonusBox);
    auto* deductionRow = new QHBoxLayout;
    deductionRow->addWidget(DeductionButton);
    deductionRow->addWidget(BorrowingButton);
    deductionRow->addWidget(CostsButton);
    deductionRow->addStretch();
    layout->addLayout(deductionRow);
    // Done once the page has its layout, as QScrollArea requires for the contents to show. From
    // here on the scroll area owns the page, which was made without a parent.
    scroller->setWidget(page);
    // The horizontal bar is switched off, so the dialog must stay wide enough for the page with
    // the vertical bar beside it; otherwise the right edge would be out of reach.
    setMinimumWidth(page->minimumSizeHint().width() + scroller->verticalScrollBar()->sizeHint().width());
    // What the keyboard reaches is scrolled to, by Tab or by its letter.
    connect(qApp, &QApplication::focusChanged, this, [page, scroller](QWidget*, QWidget* now) {
        // The signal covers the whole application: the widget is null when the focus leaves it,
        // and may belong to another window.
        if (now != nullptr && page->isAncestorOf(now))
            scroller->ensureWidgetVisible(now);
    });

    // Wraps an action so that a click runs it inside Application::RunHandler. The action is copied
    // into the connected lambda, which therefore does not depend on this local.
    const auto handled = [this](auto action) { return [this, action] { Application::RunHandler([&] { action(); }); }; };
    connect(AddButton, &QPushButton::clicked, this, handled([this] { AddEntry(); }));
    connect(ChangeButton, &QPushButton::clicked, this, handled([this] { ChangeEntry(); }));
    connect(RemoveButton, &QPushButton::clicked, this, handled([this] { RemoveSelected(); }));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(EntryKind, &QComboBox::currentIndexChanged, this, [this] { ShowKind(); });
    // The sign of the value decides whether the limit is a ceiling or a floor, so the caption
    // follows the typing.
    connect(EntryValue, &QLineEdit::textChanged, this, [this] { ShowLimitKind(); });
    connect(List, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
    List->installEventFilter(this);

    // The entry in reading order, then its buttons, then the list.
    QWidget* const order[] = {EntryKind,    EntryYear,      EntryMonth,  EntryValue,   EntryMode,
                              EntryRows,    EntryCosts,     EntryCostsPaid, EntryEvery,   EntryCount,
                              EntryLimit,   FiveYearRule,   AddButton,
                              ChangeButton, RemoveButton,   CloseButton, BonusAmount,  BonusMonths,
                              DeductionButton, BorrowingButton, CostsButton, List};
    // setTabOrder links two widgets at a time, so the chain is built from neighbours in the array.
    // A new field has to be put into the array to get its place in the order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The bonus part is checked once typed, and shown on the window's button as it is typed.
    const auto check = [this] { Application::RunHandler([this] { CheckBonus(); }); };
    // Enter is taken by the event filter, so this signal comes from the box losing the focus. If
    // the focus went to another window, this one is no longer active and a refusal does not pull
    // the user back; if it only moved within the dialog, it does.
    connect(BonusAmount, &QLineEdit::editingFinished, this,
            [this] { Application::RunHandler([this] { CheckBonus(BonusAmount->hasFocus() || isActiveWindow()); }); });
    // Enter there checks the part; it never adds an event.
    BonusAmount->installEventFilter(this);
    connect(BonusMonths, &QComboBox::currentIndexChanged, this, check);
    connect(BonusAmount, &QLineEdit::textChanged, this, &EventsDialog::eventsChanged);
    // The rule is part of what CheckBonus hands to MakeScenario, so the bonus part is checked
    // again before the change is announced.
    connect(FiveYearRule, &QCheckBox::toggled, this, [this] {
        Application::RunHandler([this] { CheckBonus(); });
        emit eventsChanged();
    });

    ShowKind();
    ShowSelected();
    // All of it where the screen has room (the window caps it to the screen's).
    resize(std::max(430, minimumWidth()), std::max(540, page->sizeHint().height()));
}

// The child widgets are destroyed only in the base class, after events_ and terms_ are gone. A
// focus loss at that point would emit editingFinished and run CheckBonus on them, so the box's
// connections to the dialog are cut while the members still exist.
EventsDialog::~EventsDialog()
{
    // The bonus box loses the focus as the dialog goes: nothing is checked then.
    disconnect(BonusAmount, nullptr, this, nullptr);
}

void EventsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Opened to enter an event: the date first.
    EntryYear->setFocus();
    // With the old year selected, typing replaces it.
    EntryYear->selectAll();
}

// Fits captions, accessible names and enabled fields to the chosen kind. It runs for the user's
// choice and equally when ShowSelected or StartEntry changes the box. A disabled field keeps its
// text: CheckedEntry decides by kind what it reads, so leftovers there do no harm.
void EventsDialog::ShowKind()
{
    // A combo box without a choice reports -1, which is taken as the first kind rather than used
    // as an index.
    const ScheduleEvent::Kind kind = kKinds[std::max(0, EntryKind->currentIndex())];
    const bool prepayment = kind == ScheduleEvent::Kind::Prepayment;
    const bool refinance = kind == ScheduleEvent::Kind::Refinance;
    const bool path = kind == ScheduleEvent::Kind::RatePath;
    EntryUnit->setText(prepayment ? QStringLiteral("円")
                       : path     ? QStringLiteral("％ ずつ (下げるときは -)")
                                  : QStringLiteral("％ (年利)"));
    EntryValue->setAccessibleName(prepayment  ? QStringLiteral("金額（円）")
                                  : refinance ? QStringLiteral("借り換え後の利率（年％）")
                                  : path      ? QStringLiteral("上昇幅（年％）")
                                              : QStringLiteral("利率（年％）"));
    // A path's captions name what it starts from and steps by.
    dateLabel_->setText(path ? QStringLiteral("開始年月(&Y)") : QStringLiteral("年月(&Y)"));
    valueLabel_->setText(path ? QStringLiteral("上昇幅(&V)") : QStringLiteral("金額・利率(&V)"));
    EntryYear->setAccessibleName(path ? QStringLiteral("開始年") : QStringLiteral("年"));
    EntryMonth->setAccessibleName(path ? QStringLiteral("開始月") : QStringLiteral("月"));
    EntryMode->setEnabled(prepayment);
    for (QWidget* field : std::initializer_list<QWidget*>{EntryRows, EntryCosts, EntryCostsPaid})
        field->setEnabled(refinance);
    for (QWidget* field : std::initializer_list<QWidget*>{EntryEvery, EntryCount, EntryLimit})
        field->setEnabled(path);
    ShowLimitKind();
}

// Changes captions only; the limit itself is handed on as the same text either way. Leading spaces
// are skipped, so " -0.25" counts as a fall, and an empty value counts as a rise.
void EventsDialog::ShowLimitKind()
{
    // A fall stops at a floor.
    const bool fall = EntryValue->text().trimmed().startsWith(QLatin1Char('-'));
    LimitLabel->setText(fall ? QStringLiteral("下限(&U)") : QStringLiteral("上限(&U)"));
    EntryLimit->setAccessibleName(fall ? QStringLiteral("下限（年％）") : QStringLiteral("上限（年％）"));
}

// Gives -1 unless exactly one row is selected and events_ has an element for it. Callers index
// events_ with any result that is not negative, without a further check.
int EventsDialog::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = List->selectedItems();
    const int row = selected.size() == 1 ? List->indexOfTopLevelItem(selected.front()) : -1;
    return row >= 0 && static_cast<std::size_t>(row) < events_.size() ? row : -1;
}

// Makes a row current, and selected too if asked. Row -1 has no item, so it simply clears the
// selection.
void EventsDialog::SetCurrentRow(int row, bool select)
{
    List->clearSelection();
    QTreeWidgetItem* item = List->topLevelItem(row);
    if (item != nullptr) {
        // NoUpdate moves the current item without selecting it, which is how AddEntry marks the
        // new row while Enter goes on adding.
        List->setCurrentItem(item, 0, select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        List->scrollToItem(item);
    }
    // Called by hand, since the tree reports only a change of selection: after FillList there may
    // have been none to clear, and the buttons would stay as they were.
    ShowSelected();
}

// Brings the buttons and the entry boxes into line with the selection. It is the one place that
// loads a stored event back into the boxes.
void EventsDialog::ShowSelected()
{
    const int row = SelectedRow();
    ChangeButton->setEnabled(row >= 0);
    RemoveButton->setEnabled(row >= 0);
    // Enter changes the selected entry, or adds a new one when none is.
    ChangeButton->setDefault(row >= 0);
    AddButton->setDefault(row < 0);
    // With nothing selected the boxes keep what was typed, so an entry being prepared survives the
    // loss of the selection.
    if (row < 0)
        return;
    // Held by reference while the setters below fire ShowKind and ShowLimitKind; that is sound
    // only as long as neither of them touches events_.
    const EventInput& event = events_[static_cast<std::size_t>(row)];
    EntryKind->setCurrentIndex(KindIndex(event.kind));
    EntryRows->setText(Text(event.rows));
    EntryCosts->setText(Text(event.costs));
    EntryCostsPaid->setCurrentIndex(event.costsAdded ? 1 : 0);
    EntryEvery->setText(Text(event.every));
    EntryCount->setText(Text(event.count));
    EntryLimit->setText(Text(event.limit));
    EntryYear->setText(QString::number(event.year));
    EntryMonth->setText(QString::number(event.month));
    EntryValue->setText(Text(event.text));
    // The mode's numeric value is used as the position, which holds because kModes, from which the
    // box was filled, follows the order of PrepaymentMode.
    EntryMode->setCurrentIndex(static_cast<int>(event.mode));
}

// Watches the bonus box and the list. Returning true ends the key press here; whatever is not
// handled goes on to QDialog.
bool EventsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Swallowed for both Enter keys: if it went on, the dialog would press its default button and
    // add or change an event.
    if (watched == BonusAmount && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Application::RunHandler([this] { CheckBonus(true); });
            return true;
        }
    }
    // Without exactly one selected row, Delete is left to the tree.
    if (watched == List && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && SelectedRow() >= 0) {
        Application::RunHandler([this] { RemoveSelected(); });
        return true;
    }
    // Reaching the list with nothing selected selects a row, the current one or else the first, so
    // that Delete and the change button have something to work on. The entry boxes then take that
    // row's values. The event itself still goes on to the tree.
    if (watched == List && event->type() == QEvent::FocusIn && SelectedRow() < 0 && List->topLevelItemCount() > 0) {
        const int current = List->indexOfTopLevelItem(List->currentItem());
        SetCurrentRow(current >= 0 ? current : 0, true);
    }
    return QDialog::eventFilter(watched, event);
}

// Rebuilds the tree from events_, in its order, then checks the bonus part and announces the
// change. Call it after every change to events_, and SetCurrentRow after it, because the current
// row and the selection are lost.
void EventsDialog::FillList()
{
    // Rebuilt whole, without the selection's signals in between: a handler
    // must never see rows that are about to go.
    const QSignalBlocker quiet(List);
    List->clear();
    for (const EventInput& event : events_) {
        const bool prepayment = event.kind == ScheduleEvent::Kind::Prepayment;
        const bool refinance = event.kind == ScheduleEvent::Kind::Refinance;
        const bool path = event.kind == ScheduleEvent::Kind::RatePath;
        // Constructed with the tree as parent, the item adds itself as the last row and belongs to
        // the tree, whose clear deletes it.
        auto* item = new QTreeWidgetItem(
            List, {KindName(event.kind), Text(DateText({event.year, event.month})),
                   prepayment ? AmountText(event) + QStringLiteral(" 円")
                   : path     ? Text(event.text) + QStringLiteral(" % ずつ")
                              : Text(event.text) + QStringLiteral(" %"),
                   prepayment ? ModeText(event.mode)
                   : refinance ? RefinanceTerms(event)
                   : path      ? PathTerms(event)
                               : QString()});
        // The first column speaks for the whole row, so a screen reader hears the event in one
        // sentence instead of the kind alone.
        item->setData(0, Qt::AccessibleTextRole, EventCaption(event));
    }
    List->viewport()->update();
    // MakeScenario takes the events together with the bonus part, so a changed list can make a
    // bonus acceptable or not. The result is only shown; the change to the list stands either way.
    CheckBonus();
    // Emitted by the dialog, so the blocker on the tree does not hold it back.
    emit eventsChanged();
}

// An empty message clears the label and both descriptions and raises no alert. Inside this class
// the name hides the two-argument Describe of the namespace.
void EventsDialog::Describe(QLabel* label, QWidget* field, const QString& message)
{
    label->setText(message);
    // Heard, not only seen: the message describes the field refused and the label.
    label->setAccessibleDescription(message);
    field->setAccessibleDescription(message);
    QAccessibleEvent described(field, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    if (!message.isEmpty()) {
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// The message is in place before the focus moves, so a screen reader arriving at the box already
// finds its description. The text is selected, ready to be typed over.
void EventsDialog::Refuse(const QString& message, QLineEdit* box)
{
    Describe(Message, box, message);
    box->setFocus();
    box->selectAll();
}

// Only a completely empty box means no bonus part. A space or a 0 still makes a BonusInput, with
// the amount as typed, and is left to the checks.
std::optional<BonusInput> EventsDialog::Bonus() const
{
    if (BonusAmount->text().isEmpty())
        return std::nullopt;
    return BonusInput{BonusAmount->text().toStdString(), BonusMonths->currentData().toInt()};
}

// A copy of the present state, made without checking: a bonus amount that CheckBonus refused is
// handed over as typed too.
ScenarioInput EventsDialog::Scenario() const { return {events_, Bonus(), FiveYearRule->isChecked()}; }

// events_ is replaced first, because setting the amount or the rule can already emit
// eventsChanged, and a listener calling Scenario then should not get the old events. The signal
// from FillList comes when everything is in place.
void EventsDialog::SetScenario(const ScenarioInput& scenario)
{
    events_ = scenario.events;
    BonusAmount->setText(scenario.bonus ? Text(scenario.bonus->amount) : QString());
    // The first month of the pair less one is the item's position. The function is named with its
    // namespace because the combo box of the same name hides it here. Without a bonus part the
    // months stay as they were and only the amount is emptied.
    if (scenario.bonus)
        BonusMonths->setCurrentIndex(hensai::BonusMonths(scenario.bonus->month).first - 1);
    FiveYearRule->setChecked(scenario.fiveYearRule);
    FillList();
    // Nothing is selected afterwards, so Enter adds an event instead of changing one of the loaded
    // ones.
    SetCurrentRow(-1, false);
}

// False means a refusal that is now shown at the bonus box. No bonus part, loan terms that do not
// read and errors of other kinds all give true.
bool EventsDialog::CheckBonus(bool focus)
{
    // Cleared first, because the label's text serves as the result further down.
    Describe(BonusMessage, BonusAmount, {});
    if (!Bonus())
        return true;
    LoanTerms terms;
    try {
        terms = terms_();
    } catch (const Error&) {
        // Only a note: the box is not at fault, so it gets no description and the focus stays
        // where it is.
        BonusMessage->setText(QStringLiteral("借入の条件が読めないため、計算のときに確かめます"));
        return true;
    }
    // The press's own checks, in its order; the payments themselves are not worked out here.
    try {
        // The scenario made here is thrown away; only the errors raised on the way matter.
        MakeScenario(RepaymentMethod::EqualPrincipal, terms, {events_, Bonus(), FiveYearRule->isChecked()});
    } catch (const EEventError& error) {
        Describe(BonusMessage, BonusAmount, LineMessage(Text(error.what())));
    } catch (const EConvertError& error) {
        Describe(BonusMessage, BonusAmount, QStringLiteral("ボーナス返済分: ") + LineMessage(Text(error.what())));
    } catch (const Error&) {
        // The arithmetic's errors are the press's to show.
    }
    // A text here was written by one of the first two catch clauses, since the note about
    // unreadable terms has already returned.
    if (BonusMessage->text().isEmpty())
        return true;
    if (focus) {
        BonusAmount->setFocus();
        BonusAmount->selectAll();
    }
    return false;
}

// Checks in three steps: the year and month as whole numbers, then the texts under terms made to
// fit that date, then the same event under the loan's own terms. With the texts already accepted
// in the second step, a refusal in the third can be put down to the date. Nothing is stored here;
// the caller decides whether the event is added or replaces another.
std::optional<EventInput> EventsDialog::CheckedEntry()
{
    Message->clear();
    Message->setAccessibleDescription({});
    // Refuse leaves its message on whichever box it blamed, so all of them are cleared; otherwise
    // a mended box would still be read out as wrong.
    for (QLineEdit* box : {EntryYear, EntryMonth, EntryValue, EntryRows, EntryCosts, EntryEvery, EntryCount, EntryLimit})
        box->setAccessibleDescription({});
    // The zeros are placeholders for the year and month, which the loop below fills in through
    // pointers.
    EventInput event{kKinds[std::max(0, EntryKind->currentIndex())], 0, 0, EntryValue->text().toStdString(),
                     kModes[std::max(0, EntryMode->currentIndex())]};
    // Rows and costs are read for this kind alone, so text left in the boxes from another entry
    // does not slip into the event. The path's boxes are treated the same way.
    if (event.kind == ScheduleEvent::Kind::Refinance) {
        event.rows = EntryRows->text().toStdString();
        event.costs = EntryCosts->text().toStdString();
        event.costsAdded = EntryCostsPaid->currentIndex() == 1;
    }
    if (event.kind == ScheduleEvent::Kind::RatePath) {
        event.every = EntryEvery->text().toStdString();
        event.count = EntryCount->text().toStdString();
        event.limit = EntryLimit->text().toStdString();
    }
    // What is refused is shown beside the entry, not in an error box: the
    // entry stays to be mended.
    for (auto [box, part] : {std::pair{EntryYear, &event.year}, std::pair{EntryMonth, &event.month}}) {
        try {
            *part = ParseInteger(box->text().toStdString());
        } catch (const Error& error) {
            // The box's accessible name leads the message, so it follows the kind: 年 for most, 開始年
            // for a path. The first box that fails ends the check.
            Refuse(box->accessibleName() + QStringLiteral(": ") + LineMessage(Text(error.what())), box);
            return std::nullopt;
        }
    }
    try {
        ReadEvents({event}, TermsWithPaymentOn(event.year, event.month));
    } catch (const Error& error) {
        // The box the message is about: a refinance's rows or costs, a
        // path's interval, count or limit, or the value.
        const QString message = Text(error.what());
        // The box is found by words in the message, the first match winning and the value box
        // taking the rest. If the wording raised by ReadEvents changes, these words must change
        // with it, or the focus lands on the value instead. The search uses the message before
        // LineMessage shortens it.
        QLineEdit* box = message.contains(QStringLiteral("返済回数"))  ? EntryRows
                         : message.contains(QStringLiteral("諸費用")) ? EntryCosts
                         : message.contains(QStringLiteral("の間隔")) ? EntryEvery
                         : message.contains(QStringLiteral("の回数")) ? EntryCount
                         : message.contains(QStringLiteral("の上限")) || message.contains(QStringLiteral("の下限"))
                             ? EntryLimit
                             : EntryValue;
        Refuse(LineMessage(message), box);
        return std::nullopt;
    }
    // The date against the loan's terms, when they read; otherwise the press checks it.
    LoanTerms terms;
    // Loan terms that do not read are no fault of the entry, so it is accepted with a note instead
    // of being refused.
    try {
        terms = terms_();
    } catch (const Error&) {
        Message->setText(QStringLiteral("借入の条件が読めないため、年月は計算のときに確かめます"));
        return event;
    }
    try {
        ReadEvents({event}, terms);
    } catch (const Error& error) {
        Refuse(LineMessage(Text(error.what())), EntryYear);
        return std::nullopt;
    }
    return event;
}

// Clears the selection before anything else, so that the new entry is added and does not overwrite
// the row that was selected. Setting the kind then adjusts the fields through ShowKind.
void EventsDialog::StartEntry(ScheduleEvent::Kind kind)
{
    SetCurrentRow(-1, false);
    EntryKind->setCurrentIndex(KindIndex(kind));
    EntryYear->setFocus();
    EntryYear->selectAll();
}

// On a refusal the list is untouched and false comes back, with the boxes still holding what was
// typed.
bool EventsDialog::AddEntry()
{
    const std::optional<EventInput> event = CheckedEntry();
    if (!event)
        return false;
    // Appended at the end, whatever its date: the list keeps the order of entry.
    events_.push_back(*event);
    FillList();
    // The new entry is current, not selected: Enter adds the next one,
    // with the choices at their defaults again, never silently the last one's.
    SetCurrentRow(static_cast<int>(events_.size()) - 1, false);
    // Only these two choices are reset; the date, the value and the other texts stay for the next
    // entry.
    EntryMode->setCurrentIndex(0);
    EntryCostsPaid->setCurrentIndex(0);
    EntryValue->setFocus();
    return true;
}

// Replaces the selected event in place, so its position in the list is kept. A refusal leaves the
// stored event as it was.
bool EventsDialog::ChangeEntry()
{
    const int row = SelectedRow();
    if (row < 0)
        return false;
    const std::optional<EventInput> event = CheckedEntry();
    if (!event)
        return false;
    events_[static_cast<std::size_t>(row)] = *event;
    FillList();
    // Selecting the row again loads the boxes from the stored event and keeps Enter on the change
    // button.
    SetCurrentRow(row, true);
    return true;
}

// Removing row 2 of three leaves two events, and min(2, 1) selects row 1. Removing the only event
// gives min(0, -1) = -1, which selects nothing and makes the add button the default again.
void EventsDialog::RemoveSelected()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Erased before FillList, which builds the rows from what is left.
    events_.erase(events_.begin() + row);
    FillList();
    Message->clear();
    // The entry that took its place (or the one before, at the end) is
    // current and selected, so Delete goes on removing.
    SetCurrentRow(std::min(row, static_cast<int>(events_.size()) - 1), true);
}

}  // namespace hensai
