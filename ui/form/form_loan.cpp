#include "ui/form/form_loan.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "calc/schedule/schedule.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"
#include "ui/application.h"
#include "ui/form/caption_label.h"
#include "ui/form/enter_presses_button.h"
#include "ui/listing/save_dialog.h"

namespace hensai {

namespace {

// A font given by its character height in pixels.
QFont PixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// The 32 × 32 picture of the design, and the same face drawn larger and
// smaller for docks and task switchers.
QIcon WindowIcon()
{
    QIcon icon(QPixmap(QStringLiteral(":/hensai.xpm")));
    for (const int size : {16, 24, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hensai-%1.png").arg(size), QSize(size, size));
    return icon;
}

// The window with its frame.
constexpr QSize kOuterSize(800, 453);
// How long to wait for the window manager to tell the frame.
constexpr int kFrameWaitMs = 2000;

// How long a press may hold the window while it waits for a quick listing to end.
constexpr std::chrono::milliseconds kQuickPress{20};
// How often a press being worked out is shown as it grows.
constexpr int kRefreshMs = 30;

}  // namespace

TFormLoan::TFormLoan(QWidget* parent) : QWidget(parent), SaveFilter(SaveFilters().first())
{
    // Eighteen ideographic spaces, then the name.
    setWindowTitle(QString(18, QChar(0x3000)) + QStringLiteral("ローン計算"));
    setAccessibleName(QStringLiteral("ローン計算"));  // the title, without the spaces read aloud
    setWindowIcon(WindowIcon());
    Application::SetMainWindow(this);
    setFont(PixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 15));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    PanelSousaban = new QFrame(this);
    MakeRaisedPanel(PanelSousaban);
    PanelSousaban->setFixedWidth(185);

    MemoHensai = new ListingView(this);
    MemoHensai->setAccessibleName(QStringLiteral("返済予定表"));
    MemoHensai->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 15));
    Progress = new ProgressStrip(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelSousaban);
    auto* listingColumn = new QVBoxLayout;
    listingColumn->setSpacing(0);
    listingColumn->addWidget(MemoHensai);
    listingColumn->addWidget(Progress);
    layout->addLayout(listingColumn);
    Results = new ResultViews(MemoHensai, listingColumn, this);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &TFormLoan::RefreshProgress);
    // Esc stops a press being worked out, and does nothing otherwise.
    stopShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopShortcut_->setEnabled(false);
    connect(stopShortcut_, &QShortcut::activated, this, [this] { Application::RunHandler([this] { StopPress(); }); });
    connect(Progress, &ProgressStrip::stopRequested, this,
            [this] { Application::RunHandler([this] { StopPress(); }); });

    ButtonClose = MakeButton(QStringLiteral("終了"), 39, 381, 0, true, &TFormLoan::ButtonCloseClick);
    ButtonGanriKintou = MakeButton(QStringLiteral("元利均等返済"), 40, 240, 2, true, &TFormLoan::ButtonGankinKintouClick);
    ButtonGankinKintou = MakeButton(QStringLiteral("元金均等返済"), 40, 274, 1, true, &TFormLoan::ButtonGankinKintouClick);

    const LoanInputs defaults;
    PanelGankin = MakeCaptionPanel(1, 31, QStringLiteral(" 借入金額　　　　　　　　円"));
    EditGankin = MakeEdit(PanelGankin, 63, 8, 80, defaults.Gankin, QStringLiteral("借入金額（円）"));

    PanelRiritsu = MakeCaptionPanel(63, 31, QStringLiteral(" 利率　　　年　　　　　　％"));
    EditRiritsu = MakeEdit(PanelRiritsu, 85, 7, 58, defaults.Riritsu, QStringLiteral("利率（年％）"));

    PanelKikan = MakeCaptionPanel(145, 31, QStringLiteral(" 返済回数　　　　　　　 回"));
    EditKaisuu = MakeEdit(PanelKikan, 103, 4, 37, defaults.Kaisuu, QStringLiteral("返済回数"));

    PanelKubun = MakeCaptionPanel(94, 51, QStringLiteral(" 返済区分"));
    RadioGroupKubun = new QGroupBox(PanelKubun);
    RadioGroupKubun->setAccessibleName(QStringLiteral("返済区分"));
    RadioGroupKubun->setGeometry(102, 1, 80, 49);
    RadioGroupKubunItems = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RadioGroupKubun);
    items->setContentsMargins(8, 4, 4, 4);
    items->setSpacing(0);
    for (const QString& caption : {QStringLiteral("毎月"), QStringLiteral("年２回")}) {
        auto* item = new QRadioButton(caption, RadioGroupKubun);
        item->setAccessibleName(QStringLiteral("返済区分 ") + caption);
        RadioGroupKubunItems->addButton(item, RadioGroupKubunItems->buttons().size());
        items->addWidget(item);
    }
    // Tab reaches the group as one stop, at its selected item; the arrow keys
    // move between the items.
    connect(RadioGroupKubunItems, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        RadioGroupKubunItems->button(id)->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    RadioGroupKubunItems->button(1)->setFocusPolicy(Qt::ClickFocus);
    RadioGroupKubunItems->button(0)->setChecked(true);

    PanelKariire = MakeCaptionPanel(32, 31, QStringLiteral(" 借入日　　　　年　  月 　 日"));
    EditKariireNen = MakeEdit(PanelKariire, 55, 5, 36, defaults.KariireNen, QStringLiteral("借入日 年"));
    EditKariireTsuki = MakeEdit(PanelKariire, 101, 6, 24, defaults.KariireTsuki, QStringLiteral("借入日 月"));
    EditKariireHi = MakeEdit(PanelKariire, 138, 6, 24, defaults.KariireHi, QStringLiteral("借入日 日"));

    PanelSyokai = MakeCaptionPanel(176, 31, QStringLiteral(" 初回返済　　　年　  月 　 日"));
    EditSyokaiNen = MakeEdit(PanelSyokai, 54, 6, 36, defaults.SyokaiNen, QStringLiteral("初回返済 年"));
    EditSyokaiTsuki = MakeEdit(PanelSyokai, 101, 6, 24, defaults.SyokaiTsuki, QStringLiteral("初回返済 月"));
    EditSyokaiHi = MakeEdit(PanelSyokai, 138, 6, 24, defaults.SyokaiHi, QStringLiteral("初回返済 日"));

    ButtonHozon = MakeButton(QStringLiteral("保存"), 39, 326, 0, false, &TFormLoan::ButtonHozonClick);
    MakeEventsButton();
    const auto stale = [this] { Application::RunHandler([this] { ShowWhetherStale(); }); };
    for (QLineEdit* edit : {EditGankin, EditKariireNen, EditKariireTsuki, EditKariireHi, EditRiritsu, EditKaisuu,
                            EditSyokaiNen, EditSyokaiTsuki, EditSyokaiHi})
        connect(edit, &QLineEdit::textChanged, this, stale);
    connect(RadioGroupKubunItems, &QButtonGroup::idToggled, this, stale);
    connect(DialogKuriageKinri.get(), &EventsDialog::eventsChanged, this, stale);
    connect(DialogKoujo.get(), &DeductionDialog::changed, this, stale);
    connect(DialogSyohiyou.get(), &CostsDialog::changed, this, stale);
    // 比較 keeps the plan on screen and puts one back.
    Results->Plans->CurrentPlan = [this] { return CurrentPlan(); };
    Results->Plans->RestorePlan = [this](const Plan& plan) { SetPlan(plan); };
    Results->Income = [this] { return DialogKariire->IncomeInput(); };

    // No control of its own: a shortcut of the window and an entry of the listing's menus.
    ActionPrint = new QAction(QStringLiteral("印刷(&P)…"), this);
    ActionPrint->setShortcut(QKeySequence::Print);
    ActionPrint->setShortcutContext(Qt::WindowShortcut);
    ActionPrint->setEnabled(false);
    addAction(ActionPrint);
    connect(ActionPrint, &QAction::triggered, this, [this] { Application::RunHandler([this] { PrintClick(); }); });
    MemoHensai->AddMenuAction(ActionPrint);
    Results->Yearly->AddMenuAction(ActionPrint);

    QWidget* const tabOrder[] = {EditGankin,          EditKariireNen,     EditKariireTsuki, EditKariireHi,
                                 EditRiritsu,         RadioGroupKubunItems->button(0),
                                 RadioGroupKubunItems->button(1),         EditKaisuu,       EditSyokaiNen,
                                 EditSyokaiTsuki,     EditSyokaiHi,       ButtonGanriKintou, ButtonGankinKintou,
                                 ButtonClose,         ButtonHozon};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    enterPressesButton_ = new EnterPressesButton(this);
    for (QPushButton* button : {ButtonClose, ButtonGanriKintou, ButtonGankinKintou, ButtonHozon, Progress->StopButton()})
        button->installEventFilter(enterPressesButton_);

    // The client area of the design until the frame is known.
    resize(784, 415);
    fitFrame_ = new QTimer(this);
    fitFrame_->setInterval(20);
    connect(fitFrame_, &QTimer::timeout, this, &TFormLoan::FitOuterSize);
    EditGankin->setFocus();
    EditGankin->selectAll();
}

QPoint TFormLoan::CentredPosition() const
{
    const QRect screenArea = screen()->geometry();
    return {screenArea.x() + std::max(0, (screenArea.width() - kOuterSize.width()) / 2),
            screenArea.y() + std::max(0, (screenArea.height() - kOuterSize.height()) / 2)};
}

void TFormLoan::ShowCentred()
{
    move(CentredPosition());
    show();
    // The frame is known only once the window manager has framed the window.
    frameWait_.start();
    fitFrame_->start();
}

void TFormLoan::FitOuterSize()
{
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        if (frameWait_.elapsed() > kFrameWaitMs)
            fitFrame_->stop();  // no frame: the client area stays 784 × 415
        return;
    }
    fitFrame_->stop();
    // The client area placed inside the frame: before it was framed, the
    // window manager may have taken the position for the client area's and
    // put the title bar above it, off the screen at the design size.
    setGeometry(QRect(CentredPosition() + QPoint(frame.left(), frame.top()), kOuterSize.shrunkBy(frame)));
}

void TFormLoan::ButtonCloseClick(QObject*) { close(); }

void TFormLoan::closeEvent(QCloseEvent* event)
{
    // The program ends at once: work under way is dropped, a save is abandoned.
    if (computation_)
        computation_->Stop();
    // Points at a local of ButtonHozonClick, so it is set only while save.Run has not returned.
    if (activeSave_ != nullptr)
        activeSave_->Stop();
    QWidget::closeEvent(event);
}

void TFormLoan::ButtonGankinKintouClick(QObject* Sender)
{
    // A new press replaces the one under way, its progress strip steady.
    const ProgressStrip::Hold steady(Progress);
    // Must come before ReadInput: ending an equal-principal press writes its remaining balance
    // into LoanTerms.Gankin, which would otherwise replace the principal just read.
    StopPress();
    ReadInput();
    switch (Sender->property("Tag").toInt()) {
    case 1:
        MakeGankinKintou();
        break;
    case 2:
        MakeGanriKintou();
        break;
    default:
        ButtonHozon->setEnabled(true);
        break;
    }
}

void TFormLoan::StartListing(RepaymentMethod method)
{
    // What the schedule works out before its first row may fail: the listing
    // is then left as it was.
    const ScenarioInput plan = DialogKuriageKinri->Scenario();
    // The rules are for level payments: an equal-principal press leaves them out.
    ScenarioInput scenario = plan;
    scenario.fiveYearRule = plan.fiveYearRule && method == RepaymentMethod::LevelPayment;
    // A refusal of the bonus part shows in the dialog too.
    DialogKuriageKinri->CheckBonus();
    // Costs added to the loan enlarge the principal everything is worked out on.
    const BorrowerFigures borrower =
        ReadBorrower(DialogSyohiyou->Input(), DialogSyohiyou->Birth(), Inputs(), LoanTerms);
    const ScheduleStepper stepper = MakeScenario(method, LoanTerms, scenario);
    std::optional<DeductionPlan> deduction;
    if (const auto input = DialogKoujo->Input())
        deduction = ReadDeduction(*input, LoanTerms, ParseInteger(EditKariireNen->text().toStdString()));

    computation_ = std::make_unique<ListingComputation>(stepper, CurrentSeparators(), deduction, borrower);
    connect(computation_.get(), &ListingComputation::finished, this,
            [this] { Application::RunHandler([this] { FinishListing(); }); });
    pressMethod_ = method;
    planMethod_ = method;
    pressPlan_ = CurrentPlan();
    running_ = true;
    // A press shows its figures under the listing: the events list moves
    // off them if it lies over them.
    if (DialogKuriageKinri->isVisible() &&
        DialogKuriageKinri->frameGeometry().intersects(QRect(mapToGlobal(QPoint(0, 0)), size())))
        PlaceEventsDialog();
    hozonBeforePress_ = ButtonHozon->isEnabled();
    ButtonHozon->setEnabled(false);
    ActionPrint->setEnabled(false);
    MemoHensai->SetListing(computation_->Listing());
    Results->Start(method, LoanTerms, plan, computation_->Listing());
    ShowWhetherStale();
    Progress->Start(computation_->Listing()->RowCount());
    stopShortcut_->setEnabled(true);

    if (computation_->WaitFinished(kQuickPress)) {
        FinishListing();
        return;
    }
    MemoHensai->Refresh();
    Results->Refresh();  // the figures of the rows done so far, at once
    refreshTimer_->start();
}

void TFormLoan::RefreshProgress()
{
    if (!running_)
        return;
    // The result views are not refreshed on each tick: this press refreshes them once after the
    // short wait and again at its end.
    MemoHensai->Refresh();
    Progress->SetDone(computation_->Listing()->RowsDone());
}

void TFormLoan::ShowWhetherStale()
{
    if (!MemoHensai->Listing())
        return;
    // The method is the button's to choose: pressing the other one is no change of terms.
    Plan now = CurrentPlan();
    now.method = pressPlan_.method;
    Results->SetStale(!(now == pressPlan_));
}

void TFormLoan::StopPress()
{
    // Makes the call harmless when nothing runs, as at the start of a new press.
    if (!running_)
        return;
    // The work has to be stopped first, since FinishListing does nothing until the listing reports
    // that it has finished.
    computation_->Stop();
    Results->Stop();
    FinishListing();
}

void TFormLoan::FinishListing()
{
    if (!running_ || !computation_->Listing()->Finished())
        return;
    // Cleared before anything else, so a later call for the same press returns at the check above.
    running_ = false;
    refreshTimer_->stop();
    Progress->Finish();
    stopShortcut_->setEnabled(false);
    MemoHensai->Refresh();
    Results->Refresh();

    const auto& listing = *computation_->Listing();
    if (pressMethod_ == RepaymentMethod::EqualPrincipal)
        LoanTerms.Gankin = listing.FinalBalance();  // the schedule lowers it as its running balance
    // A stopped or failed press leaves saving as it was before: disabled after a first press,
    // enabled if it was enabled when the press began.
    ButtonHozon->setEnabled(listing.GetOutcome() == ComputedListing::Outcome::Completed || hozonBeforePress_);
    ActionPrint->setEnabled(ButtonHozon->isEnabled());
    // Thrown last, when the timer, the strip and the buttons are already back in their resting
    // state.
    if (listing.GetOutcome() == ComputedListing::Outcome::Failed)
        std::rethrow_exception(listing.Error());
}

void TFormLoan::ButtonHozonClick(QObject*)
{
    delete SaveDialog;
    SaveDialog = MakeSaveDialog(this, SaveFileName, SaveFilter);
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
        return;
    SaveFileName = SaveDialog->selectedFiles().first();
    SaveFilter = SaveDialog->selectedNameFilter();
    if (SavesPdf(SaveFileName, SaveFilter)) {
        SavePdfWithOptions(this, QFile::encodeName(SaveFileName).toStdString(),
                           {MemoHensai->Listing(), pressPlan_.inputs, Results});
        return;
    }
    ListingSave save(QFile::encodeName(SaveFileName).toStdString(), MemoHensai->Listing(),
                     SaveFormatFor(SaveFileName, SaveFilter),
                     SaveFilter == YearlyCsvFilter() ? ListingSave::Content::YearlyTable : ListingSave::Content::Listing);
    activeSave_ = &save;
    const auto clear = qScopeGuard([this] { activeSave_ = nullptr; });
    save.Run(this);
}

void TFormLoan::PrintClick() { PrintWithDialog(this, {MemoHensai->Listing(), pressPlan_.inputs, Results}); }

// The qualifier is needed: inside the class, plain ReadInput names this member and not the
// function that parses the texts.
void TFormLoan::ReadInput() { hensai::ReadInput(Inputs(), LoanTerms); }

Plan TFormLoan::CurrentPlan() const
{
    return {{}, Inputs(), planMethod_.value_or(RepaymentMethod::LevelPayment), DialogKuriageKinri->Scenario(),
            DialogKoujo->Input(), DialogSyohiyou->Input(), DialogSyohiyou->Birth()};
}

void TFormLoan::SetPlan(const Plan& plan)
{
    const std::pair<QLineEdit*, const std::string*> boxes[] = {
        {EditGankin, &plan.inputs.Gankin},         {EditKariireNen, &plan.inputs.KariireNen},
        {EditKariireTsuki, &plan.inputs.KariireTsuki}, {EditKariireHi, &plan.inputs.KariireHi},
        {EditRiritsu, &plan.inputs.Riritsu},        {EditKaisuu, &plan.inputs.Kaisuu},
        {EditSyokaiNen, &plan.inputs.SyokaiNen},    {EditSyokaiTsuki, &plan.inputs.SyokaiTsuki},
        {EditSyokaiHi, &plan.inputs.SyokaiHi}};
    for (const auto& [box, text] : boxes)
        box->setText(QString::fromStdString(*text));
    RadioGroupKubunItems->button(plan.inputs.Kubun == RepaymentInterval::TwiceYearly ? 1 : 0)->setChecked(true);
    DialogKuriageKinri->SetScenario(plan.scenario);
    DialogKoujo->SetInput(plan.deduction);
    DialogSyohiyou->SetInput(plan.costs, plan.birth);
    planMethod_ = plan.method;
}

LoanInputs TFormLoan::Inputs() const
{
    LoanInputs inputs;
    inputs.Gankin = EditGankin->text().toStdString();
    inputs.KariireNen = EditKariireNen->text().toStdString();
    inputs.KariireTsuki = EditKariireTsuki->text().toStdString();
    inputs.KariireHi = EditKariireHi->text().toStdString();
    inputs.Riritsu = EditRiritsu->text().toStdString();
    inputs.Kaisuu = EditKaisuu->text().toStdString();
    inputs.SyokaiNen = EditSyokaiNen->text().toStdString();
    inputs.SyokaiTsuki = EditSyokaiTsuki->text().toStdString();
    inputs.SyokaiHi = EditSyokaiHi->text().toStdString();
    // Id 1 is "年２回"; any other answer, even -1 for no checked item, counts as monthly.
    inputs.Kubun = RadioGroupKubunItems->checkedId() == 1 ? RepaymentInterval::TwiceYearly : RepaymentInterval::Monthly;
    return inputs;
}

void TFormLoan::MakeGanriKintou() { StartListing(RepaymentMethod::LevelPayment); }

void TFormLoan::MakeGankinKintou() { StartListing(RepaymentMethod::EqualPrincipal); }

}  // namespace hensai
