// How the window's controls are made: the caption panels, edit boxes and
// buttons of the design, and the button of the events list beside them.
#include "ui/form/form_loan.h"

#include <QScreen>

#include <algorithm>
#include <QWindow>

#include "calc/terms/parse.h"
#include "ui/application.h"
#include "ui/form/caption_label.h"

namespace hensai {

namespace {

QFont Mincho(int pixels)
{
    QFont font(QStringLiteral("ＭＳ 明朝"));
    font.setPixelSize(pixels);
    return font;
}

// What the events dialog holds besides the terms, and what it opens.
const QString kEventsOffer = QStringLiteral("繰上返済、金利変更、借り換え、金利上昇、ボーナス併用払い、5年ルール・125%ルール、"
                                            "住宅ローン控除、借入可能額・返済期間、諸費用・年齢");

}  // namespace

void MakeRaisedPanel(QFrame* panel)
{
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setBackgroundRole(QPalette::Button);
    panel->setAutoFillBackground(true);
}

QFrame* TFormLoan::MakeCaptionPanel(int top, int height, const QString& caption)
{
    auto* panel = new QFrame(PanelSousaban);
    MakeRaisedPanel(panel);
    panel->setGeometry(1, top, 183, height);
    panel->setFont(Mincho(11));
    // The whole panel: the caption's grid starts at its left edge.
    auto* label = new CaptionLabel(caption, panel);
    label->setGeometry(panel->rect());
    return panel;
}

QLineEdit* TFormLoan::MakeEdit(QFrame* panel, int left, int top, int width, const std::string& text,
                               const QString& accessibleName)
{
    auto* edit = new QLineEdit(QString::fromStdString(text), panel);
    edit->setGeometry(left, top, width, 21);
    // Fully hinted, IPA Mincho's comma keeps its tail at this size: with the
    // default hinting "2.375" reads as "2,375".
    QFont font = Mincho(13);
    font.setHintingPreference(QFont::PreferFullHinting);
    edit->setFont(font);
    // The caption's words around the box, with its unit or part, for screen readers.
    edit->setAccessibleName(accessibleName);
    edit->setMaxLength(kEditMaxLength);
    return edit;
}

QPushButton* TFormLoan::MakeButton(const QString& caption, int left, int top, int tag, bool enabled,
                                   void (TFormLoan::*handler)(QObject*))
{
    auto* button = new QPushButton(caption, PanelSousaban);
    button->setGeometry(left, top, 100, 30);
    button->setFont(Mincho(13));
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setEnabled(enabled);
    button->setProperty("Tag", tag);
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { Application::RunHandler([&] { (this->*handler)(button); }); });
    return button;
}

void TFormLoan::MakeEventsButton()
{
    // In the free room between the caption panels and the buttons; not a tab
    // stop, so the Tab order stays the design's: Alt+E reaches it.
    ButtonKuriageKinri = new QPushButton(PanelSousaban);
    ButtonKuriageKinri->setGeometry(8, 210, 169, 26);
    ButtonKuriageKinri->setFont(Mincho(12));
    ButtonKuriageKinri->setAccessibleName(QStringLiteral("繰上返済・金利変更"));
    ButtonKuriageKinri->setFocusPolicy(Qt::ClickFocus);
    ButtonKuriageKinri->setAutoDefault(false);
    connect(ButtonKuriageKinri, &QPushButton::clicked, this,
            [this] { Application::RunHandler([this] { ButtonKuriageKinriClick(ButtonKuriageKinri); }); });

    DialogKuriageKinri = std::make_unique<EventsDialog>(
        [this] {
            hensai::LoanTerms terms;
            hensai::ReadInput(Inputs(), terms);
            return terms;
        },
        nullptr);
    // The button names what the plan holds besides the terms; the list is
    // its tooltip and its description.
    const auto showCount = [this] {
        QStringList held;
        for (const EventInput& event : DialogKuriageKinri->Events())
            held << EventCaption(event);
        if (const auto bonus = DialogKuriageKinri->Bonus())
            held << BonusCaption(*bonus);
        if (DialogKuriageKinri->FiveYearRule->isChecked())
            held << QStringLiteral("5年ルール・125%ルール");
        if (DialogKoujo->Input())
            held << QStringLiteral("住宅ローン控除");
        if (DialogSyohiyou->Input().Given())
            held << QStringLiteral("諸費用");
        if (DialogSyohiyou->Birth())
            held << QStringLiteral("生年月");
        const QString text = held.isEmpty() ? QStringLiteral("繰上返済・金利変更(&E)…")
                                            : QStringLiteral("返済条件(&E)… %1件").arg(held.size());
        ButtonKuriageKinri->setText(text);
        ButtonKuriageKinri->setAccessibleName(QString(text).remove(QStringLiteral("(&E)")));
        // Empty, what the list can hold: a user who has not read the manual looks here.
        const QString list = held.isEmpty() ? kEventsOffer : held.join(QStringLiteral("\n"));
        ButtonKuriageKinri->setToolTip(list);
        ButtonKuriageKinri->setAccessibleDescription(held.isEmpty() ? list : held.join(QStringLiteral(", ")));
        MemoHensai->SetEmptyHint(QStringLiteral("%1 (Alt+E) で: %2").arg(EventsButtonCaption(), kEventsOffer));
    };
    DialogKoujo = std::make_unique<DeductionDialog>(
        [this] {
            hensai::LoanTerms terms;
            const LoanInputs inputs = Inputs();
            hensai::ReadInput(inputs, terms);
            return std::pair{terms, ParseInteger(inputs.KariireNen)};
        },
        nullptr);
    DialogKariire = std::make_unique<BorrowingDialog>(
        [this] {
            hensai::LoanTerms terms;
            hensai::ReadInput(Inputs(), terms);
            return terms;
        },
        [this] { return DialogKuriageKinri->Scenario(); }, nullptr);
    // Each opened above the events dialog from its button there, or above
    // the window from the one beside the views.
    DialogSyohiyou = std::make_unique<CostsDialog>([this] { return Inputs(); }, nullptr);
    for (const auto& [button, dialog] : {std::pair<QPushButton*, QDialog*>{DialogKuriageKinri->DeductionButton, DialogKoujo.get()},
                                         std::pair<QPushButton*, QDialog*>{DialogKuriageKinri->BorrowingButton, DialogKariire.get()},
                                         std::pair<QPushButton*, QDialog*>{DialogKuriageKinri->CostsButton, DialogSyohiyou.get()}})
        connect(button, &QPushButton::clicked, this, [this, dialog = dialog] { OpenAbove(dialog, DialogKuriageKinri.get()); });
    for (const auto& [action, dialog] : {std::pair<QAction*, QDialog*>{Results->DeductionAction, DialogKoujo.get()},
                                         std::pair<QAction*, QDialog*>{Results->BorrowingAction, DialogKariire.get()},
                                         std::pair<QAction*, QDialog*>{Results->CostsAction, DialogSyohiyou.get()}})
        connect(action, &QAction::triggered, this, [this, dialog = dialog] { OpenAbove(dialog, this); });
    connect(Results->RefinanceAction, &QAction::triggered, this, [this] {
        Application::RunHandler([this] {
            ButtonKuriageKinriClick(ButtonKuriageKinri);
            DialogKuriageKinri->StartEntry(ScheduleEvent::Kind::Refinance);
        });
    });
    Results->EventsButtonCaption = [this] { return EventsButtonCaption(); };
    // The answer goes into its box, for the next press.
    connect(DialogKariire.get(), &BorrowingDialog::principalChosen, this,
            [this](std::int64_t principal) { EditGankin->setText(QString::number(principal)); });
    connect(DialogKariire.get(), &BorrowingDialog::paymentsChosen, this,
            [this](std::int32_t payments) { EditKaisuu->setText(QString::number(payments)); });
    connect(DialogKariire.get(), &BorrowingDialog::incomeChanged, this,
            [this] { Application::RunHandler([this] { Results->IncomeChanged(); }); });
    connect(DialogKuriageKinri.get(), &EventsDialog::eventsChanged, this, showCount);
    // The questions are asked of a plan without events: the answer follows the list.
    connect(DialogKuriageKinri.get(), &EventsDialog::eventsChanged, this,
            [this] { Application::RunHandler([this] { DialogKariire->Solve(); }); });
    connect(DialogKoujo.get(), &DeductionDialog::changed, this, showCount);
    connect(DialogSyohiyou.get(), &CostsDialog::changed, this, showCount);
    showCount();
    // The bonus part is checked against the terms as they change: a refusal
    // the window causes (年２回, say) shows in the dialog while it holds.
    const auto check = [this] { Application::RunHandler([this] { DialogKuriageKinri->CheckBonus(); }); };
    for (QLineEdit* edit : {EditGankin, EditKariireNen, EditKariireTsuki, EditKariireHi, EditRiritsu, EditKaisuu,
                            EditSyokaiNen, EditSyokaiTsuki, EditSyokaiHi})
        connect(edit, &QLineEdit::textChanged, this, check);
    connect(RadioGroupKubunItems, &QButtonGroup::idToggled, this, check);
    // The deduction too: its table depends on the borrowing year; and the
    // answer of 借入可能額・返済期間, which reads every term.
    for (QLineEdit* edit : {EditGankin, EditKariireNen, EditKariireTsuki, EditKariireHi, EditRiritsu, EditKaisuu,
                            EditSyokaiNen, EditSyokaiTsuki, EditSyokaiHi})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            Application::RunHandler([this] {
                DialogKoujo->Check();
                DialogKariire->Solve();
                DialogSyohiyou->Check();
            });
        });
    connect(RadioGroupKubunItems, &QButtonGroup::idToggled, this,
            [this] { Application::RunHandler([this] { DialogKoujo->Check(); }); });
}

QString TFormLoan::EventsButtonCaption() const
{
    // "返済条件(E)…": the mnemonic shown as it is underlined, without the count.
    QString caption = ButtonKuriageKinri->text();
    caption.truncate(caption.indexOf(QChar(0x2026)) + 1);
    return caption.remove(QLatin1Char('&'));
}

void TFormLoan::OpenAbove(QDialog* dialog, QWidget* over)
{
    dialog->winId();
    over->winId();
    dialog->windowHandle()->setTransientParent(over->windowHandle());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TFormLoan::ButtonKuriageKinriClick(QObject*)
{
    if (!DialogKuriageKinri->isVisible()) {
        // Kept above the window by the window manager.
        DialogKuriageKinri->winId();
        DialogKuriageKinri->windowHandle()->setTransientParent(windowHandle());
        PlaceEventsDialog();
    }
    DialogKuriageKinri->show();
    DialogKuriageKinri->raise();
    DialogKuriageKinri->activateWindow();
}

void TFormLoan::PlaceEventsDialog()
{
    // Beside the window where the screen has room, else where it hides
    // the least of it: to the right, the left, below or above, kept on the screen.
    const QRect window = frameGeometry();
    const QRect screenArea = screen()->availableGeometry();
    // Framed as the window is, until it has a frame of its own; never
    // taller than the screen (it scrolls).
    const bool framed = DialogKuriageKinri->windowHandle() != nullptr && !DialogKuriageKinri->windowHandle()->frameMargins().isNull();
    const QMargins frame = framed ? DialogKuriageKinri->windowHandle()->frameMargins()
                                  : (windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins());
    const int room = screenArea.height() - frame.top() - frame.bottom();
    if (DialogKuriageKinri->height() > room)
        DialogKuriageKinri->resize(DialogKuriageKinri->width(), room);
    const QSize size = DialogKuriageKinri->size().grownBy(frame);
    const QPoint candidates[] = {{window.right() + 1, window.top()},
                                 {window.left() - size.width(), window.top()},
                                 {window.right() - size.width() + 1, window.bottom() + 1},
                                 {window.right() - size.width() + 1, window.top() - size.height()}};
    QRect best;
    qint64 hidden = -1;
    for (const QPoint& candidate : candidates) {
        QRect place(candidate, size);
        place.moveLeft(std::clamp(place.left(), screenArea.left(), std::max(screenArea.left(), screenArea.right() - size.width() + 1)));
        place.moveTop(std::clamp(place.top(), screenArea.top(), std::max(screenArea.top(), screenArea.bottom() - size.height() + 1)));
        const QRect covered = place.intersected(window);
        const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (hidden < 0 || area < hidden) {
            hidden = area;
            best = place;
        }
    }
    DialogKuriageKinri->move(best.topLeft());
}

}  // namespace hensai
