#include "ui/what_if/result_views.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

#include "calc/number/errors.h"
#include "calc/terms/separators.h"
#include "calc/views/yearly_lines.h"
#include "ui/application.h"

namespace hensai {

namespace {

// How often the summary, the yearly table and the chart take in new rows.
constexpr int kRefreshMs = 30;
// How often the summary is written anew while the rows grow: enough to
// follow, without laying out its table thirty times a second.
constexpr qint64 kSummaryMs = 250;

const QString kPlainName = QStringLiteral("繰上返済・金利変更なし");
const QString kWithoutRefinancesName = QStringLiteral("借り換えなし");

RepaymentMethod OtherMethod(RepaymentMethod method)
{
    return method == RepaymentMethod::LevelPayment ? RepaymentMethod::EqualPrincipal : RepaymentMethod::LevelPayment;
}

QString MethodName(RepaymentMethod method)
{
    return method == RepaymentMethod::LevelPayment ? QStringLiteral("元利均等返済") : QStringLiteral("元金均等返済");
}

}  // namespace

QString MessageOf(const std::exception_ptr& error)
{
    if (!error)
        return {};
    // Only to read its message: the error was kept, not raised, by the background work.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return QString::fromStdString(caught.what());
    } catch (...) {
    }
    return QStringLiteral("予期しないエラー");
}

ResultViews::ResultViews(ListingView* listing, QVBoxLayout* column, QWidget* window)
    : QObject(window), Listing(listing)
{
    Summary = new SummaryPanel(window);

    // Views are chosen with the mouse or Alt and the underlined letter; the
    // tabs take no part in the window's Tab order.
    Views = new QTabBar(window);
    Views->setAccessibleName(QStringLiteral("表示"));
    Views->setFocusPolicy(Qt::NoFocus);
    Views->setDrawBase(false);
    Views->setShape(QTabBar::RoundedSouth);
    Views->setExpanding(false);
    Views->addTab(QStringLiteral("返済予定表(&L)"));
    Views->addTab(QStringLiteral("年別(&Y)"));
    Views->addTab(QStringLiteral("グラフ(&G)"));
    Views->addTab(QStringLiteral("比較(&H)"));
    Views->addTab(QStringLiteral("金利上昇(&U)"));
    // When the tabs are wider than the window, their scroll buttons are no
    // Tab stops either; the keys reach every tab.
    for (QToolButton* scroll : Views->findChildren<QToolButton*>())
        scroll->setFocusPolicy(Qt::NoFocus);
    // Screen readers say the names, not the underlined letters.
    for (const auto& [index, name] : {std::pair{0, QStringLiteral("返済予定表")}, std::pair{1, QStringLiteral("年別")},
                                      std::pair{2, QStringLiteral("グラフ")}, std::pair{3, QStringLiteral("比較")},
                                      std::pair{4, QStringLiteral("金利上昇")}})
        Views->setAccessibleTabName(index, name);

    Yearly = new ListingView(window, std::make_shared<HeadingOnly>(YearlyHeading(), YearlyRecordHeading()));
    Yearly->setAccessibleName(QStringLiteral("年別返済額"));
    Yearly->setFont(listing->font());
    Yearly->KeepLinesWhole();

    ChartPage_ = new QWidget(window);
    Chart = new ChartView(ChartPage_);
    SaveChartButton = new QPushButton(QStringLiteral("画像として保存(&S)…"), ChartPage_);
    SaveChartButton->setFocusPolicy(Qt::ClickFocus);
    QFont buttonFont = SaveChartButton->font();
    buttonFont.setPixelSize(13);
    SaveChartButton->setFont(buttonFont);
    auto* chartLayout = new QVBoxLayout(ChartPage_);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(Chart, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(4, 2, 4, 2);
    buttonRow->addStretch();
    buttonRow->addWidget(SaveChartButton);
    chartLayout->addLayout(buttonRow);
    connect(SaveChartButton, &QPushButton::clicked, this,
            [this] { Application::RunHandler([this] { Chart->SaveWithDialog(); }); });

    // The listing keeps its place at the top; the other views take it in
    // turn, with the tabs and the summary below them.
    const int at = column->indexOf(listing);
    column->insertWidget(at + 1, Yearly);
    Plans = new ComparisonView(window);
    connect(Plans, &ComparisonView::balancesChanged, Chart, &ChartView::SetPlans);
    column->insertWidget(at + 2, ChartPage_);
    column->insertWidget(at + 3, Plans);
    Rises = new RiseView(window);
    column->insertWidget(at + 4, Rises);
    // Neither the tabs nor the buttons are Tab stops: the design's order stays.
    viewsRow_ = new QWidget(window);
    auto* row = new QHBoxLayout(viewsRow_);
    row->setContentsMargins(0, 0, 2, 0);
    row->setSpacing(2);
    row->addWidget(Views);
    row->addStretch();
    DecisionsButton = new QPushButton(QStringLiteral("借り換え・控除・借入可能額(&M)"), viewsRow_);
    DecisionsButton->setAccessibleName(QStringLiteral("借り換え・控除・借入可能額"));
    DecisionsButton->setFocusPolicy(Qt::ClickFocus);
    DecisionsButton->setAutoDefault(false);
    QFont small = DecisionsButton->font();
    small.setPixelSize(12);
    DecisionsButton->setFont(small);
    auto* decisions = new QMenu(DecisionsButton);
    RefinanceAction = decisions->addAction(QStringLiteral("借り換え(&R)…"));
    DeductionAction = decisions->addAction(QStringLiteral("住宅ローン控除(&J)…"));
    BorrowingAction = decisions->addAction(QStringLiteral("借入可能額・返済期間(&Q)…"));
    CostsAction = decisions->addAction(QStringLiteral("諸費用・年齢(&G)…"));
    DecisionsButton->setMenu(decisions);
    row->addWidget(DecisionsButton);
    // The tabs before the button: where the row is too narrow for both, it
    // names the three shorter, as banks' leaflets do.
    viewsRow_->installEventFilter(this);
    column->insertWidget(at + 5, viewsRow_);
    column->insertWidget(at + 6, Summary->Area());
    for (QWidget* hidden : std::initializer_list<QWidget*>{Summary->Area(), viewsRow_, Yearly, ChartPage_, Plans, Rises}) {
        hidden->hide();
    }
    // Styled, laid out and drawn once now, off screen: the first press does
    // not wait for fonts and glyphs.
    for (QWidget* early : std::initializer_list<QWidget*>{Summary, viewsRow_}) {
        early->ensurePolished();
        QImage image(early->sizeHint().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        early->render(&image);
    }

    connect(Views, &QTabBar::currentChanged, this, [this](int index) { ShowView(static_cast<View>(index)); });
    // Ctrl+PgDn the next view, Ctrl+PgUp the one before, round.
    for (const auto& [keys, forward] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), true},
                                        std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), false}}) {
        auto* shortcut = new QShortcut(keys, window);
        connect(shortcut, &QShortcut::activated, this, [this, forward = forward] {
            if (Views->isVisible())
                Views->setCurrentIndex((Views->currentIndex() + (forward ? 1 : Views->count() - 1)) % Views->count());
        });
    }

    // F6 moves between the terms and the listing, as between a window's panes;
    // Tab keeps the design's order.
    auto* pane = new QShortcut(QKeySequence(Qt::Key_F6), window);
    connect(pane, &QShortcut::activated, this, [this, window] { SwitchPane(window); });

    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, [this] { Application::RunHandler([this] { Refresh(); }); });
}

ResultViews::~ResultViews() { Stop(); }

bool ResultViews::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewsRow_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        const QString full = QStringLiteral("借り換え・控除・借入可能額(&M)");
        DecisionsButton->setText(full);
        const int room = viewsRow_->contentsRect().width() - viewsRow_->layout()->contentsMargins().left() -
                         viewsRow_->layout()->contentsMargins().right() - viewsRow_->layout()->spacing();
        if (Views->sizeHint().width() + DecisionsButton->sizeHint().width() > room)
            DecisionsButton->setText(QStringLiteral("借換・控除・借入額(&M)"));
    }
    return QObject::eventFilter(watched, event);
}

void ResultViews::SwitchPane(QWidget* window)
{
    // The terms, the view shown, 概要, and round again.
    QWidget* const views[] = {Listing, Yearly, Chart, Plans->Table, Rises->Table};
    QWidget* focus = QApplication::focusWidget();
    // A view's page with its buttons and boxes counts as the view.
    QWidget* const pages[] = {Listing, Yearly, ChartPage_, Plans, Rises};
    const bool inView = std::any_of(std::begin(pages), std::end(pages), [focus](QWidget* page) {
        return focus != nullptr && (focus == page || page->isAncestorOf(focus));
    });
    if (!inView && focus != Summary) {
        inputFocus_ = focus;
        views[CurrentView()]->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    if (inView && Summary->Area()->isVisible()) {
        Summary->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    // Back where the keyboard was, or else the first Tab stop.
    QWidget* input = inputFocus_;
    for (QWidget* next = window->nextInFocusChain(); input == nullptr && next != window; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled())
            input = next;
    }
    if (input != nullptr)
        input->setFocus(Qt::ShortcutFocusReason);
}

void ResultViews::ShowView(View view)
{
    Views->setCurrentIndex(view);
    const bool hadFocus = Listing->hasFocus() || Yearly->hasFocus() || Chart->hasFocus() || Plans->Table->hasFocus() ||
                          Rises->isAncestorOf(QApplication::focusWidget());
    Listing->setVisible(view == ListingPage);
    Yearly->setVisible(view == YearlyPage);
    ChartPage_->setVisible(view == ChartPage);
    Plans->setVisible(view == ComparisonPage);
    Rises->setVisible(view == RisePage);
    if (view == ChartPage)
        Chart->Refresh();
    QWidget* const shown[] = {Listing, Yearly, Chart, Plans->Table, Rises->Table};
    if (hadFocus)
        shown[view]->setFocus();
}

ResultViews::Comparison ResultViews::StartComparison(const QString& name, RepaymentMethod method,
                                                     const LoanTerms& terms, const ScenarioInput& scenario)
{
    Comparison comparison{name, nullptr, {}};
    // What fails before the first row is shown in its place in the summary.
    try {
        comparison.computation = std::make_unique<ListingComputation>(MakeScenario(method, terms, scenario),
                                                                      CurrentSeparators(), shown_->Deduction());
    } catch (const Error& error) {
        comparison.failure = QString::fromStdString(error.what());
    }
    if (comparison.computation)
        connect(comparison.computation.get(), &ListingComputation::finished, this,
                [this] { Application::RunHandler([this] { Refresh(); }); });
    return comparison;
}

void ResultViews::Start(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
                        std::shared_ptr<const ComputedListing> listing)
{
    Stop();
    shown_ = std::move(listing);
    method_ = method;
    monthsPerRow_ = terms.KubunTsuki;
    withEvents_ = !scenario.events.empty();
    withRefinances_ = std::any_of(scenario.events.begin(), scenario.events.end(),
                                  [](const EventInput& event) { return event.kind == ScheduleEvent::Kind::Refinance; });
    rulesLeftOut_ = scenario.fiveYearRule && method == RepaymentMethod::EqualPrincipal;
    plain_.reset();
    other_.reset();
    withoutRefinances_.reset();
    refinanceAnswer_.reset();
    borrowerFigured_ = false;
    costs_.reset();
    ages_.reset();
    // The comparisons start once the press has shown its first rows and figures.
    pending_ = PendingComparisons{terms, scenario};
    QTimer::singleShot(0, this, [this] { Application::RunHandler([this] { StartComparisons(); }); });

    Yearly->SetLines(std::make_shared<YearlyLines>(shown_));
    Chart->SetListings(shown_, nullptr);
    // The rules go with level payments only, as the press takes them.
    ScenarioInput pressed = scenario;
    pressed.fiveYearRule = scenario.fiveYearRule && method == RepaymentMethod::LevelPayment;
    Rises->SetPlan(method, terms, pressed);
    summaryShown_.invalidate();
    summaryFinished_ = -1;
    Summary->Area()->show();
    viewsRow_->show();
    RefreshSummary();
    refresh_->start();
}

void ResultViews::SetStale(bool stale)
{
    if (stale == stale_)
        return;
    stale_ = stale;
    const QString cue = stale ? QStringLiteral("前の条件の結果") : QString();
    Listing->SetStale(cue);
    Yearly->SetStale(cue);
    Rises->SetStale(cue);
    summaryFinished_ = -1;  // written anew at once
    RefreshSummary();
}

void ResultViews::StartComparisons()
{
    if (!pending_)
        return;
    const PendingComparisons pending = std::move(*pending_);
    pending_.reset();
    if (!pending.scenario.events.empty())
        plain_ = StartComparison(kPlainName, method_, pending.terms, {});
    // The rules go with level payments only: the other method is compared without them.
    ScenarioInput other = pending.scenario;
    other.fiveYearRule = other.fiveYearRule && OtherMethod(method_) == RepaymentMethod::LevelPayment;
    other_ = StartComparison(MethodName(OtherMethod(method_)), OtherMethod(method_), pending.terms, other);
    // The rules and every other event kept: only the refinances left out.
    if (withRefinances_) {
        ScenarioInput without = WithoutRefinances(pending.scenario);
        without.fiveYearRule = without.fiveYearRule && method_ == RepaymentMethod::LevelPayment;
        withoutRefinances_ = StartComparison(kWithoutRefinancesName, method_, pending.terms, without);
    }
    Chart->SetListings(shown_, plain_ && plain_->computation ? plain_->computation->Listing() : nullptr);
    refresh_->start();
}

void ResultViews::Stop()
{
    pending_.reset();
    for (auto* comparison : {&plain_, &other_, &withoutRefinances_}) {
        if (*comparison && (*comparison)->computation)
            (*comparison)->computation->Stop();
    }
    Rises->Stop();
    if (refinance_.valid()) {
        stopRefinance_ = true;
        refinance_.wait();
        refinance_ = {};
    }
}

bool ResultViews::ComparisonsFinished() const
{
    if (pending_ || RefinanceAwaited())
        return false;
    for (const auto* comparison : {&plain_, &other_, &withoutRefinances_}) {
        if (*comparison && (*comparison)->computation && !(*comparison)->computation->Listing()->Finished())
            return false;
    }
    return true;
}

bool ResultViews::RefinanceAwaited() const
{
    if (refinance_.valid())
        return true;
    if (refinanceAnswer_ || !withoutRefinances_ || !withoutRefinances_->computation)
        return false;
    const auto complete = ComputedListing::Outcome::Completed;
    return shown_->GetOutcome() == complete && shown_->SummarySoFar().firstRefinanceRow &&
           withoutRefinances_->computation->Listing()->GetOutcome() == complete;
}

void ResultViews::CompareRefinanceWhenReady()
{
    if (refinance_.valid()) {
        if (refinance_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        // An error of the comparison reaches the error box from here.
        auto future = std::move(refinance_);
        refinanceAnswer_ = future.get();
        return;
    }
    if (!RefinanceAwaited())
        return;
    const auto with = shown_;
    const auto without = withoutRefinances_->computation->Listing();
    // The break-even may lie a long way on: off the window's thread.
    stopRefinance_ = false;
    refinance_ = std::async(std::launch::async, [this, with, without] {
        return CompareRefinance(*with, *without, stopRefinance_);
    });
}

std::optional<RefinanceComparison> ResultViews::RefinanceAnswer() const { return refinanceAnswer_; }

const ComputedListing* ResultViews::CompletePlainListing() const
{
    if (!plain_ || !plain_->computation)
        return nullptr;
    const ComputedListing* listing = plain_->computation->Listing().get();
    return listing->GetOutcome() == ComputedListing::Outcome::Completed ? listing : nullptr;
}

SummaryColumn ResultViews::ColumnOf(const QString& name, const ComputedListing* listing, const QString& failure) const
{
    SummaryColumn column{name, {}, {}, ComputedListing::Outcome::Failed, failure};
    if (listing != nullptr) {
        column.summary = listing->SummarySoFar();
        column.outcome = listing->GetOutcome();
        column.failure = MessageOf(listing->Error());
    }
    return column;
}

void ResultViews::RefreshSummary()
{
    if (!shown_)
        return;
    // The first figures go up at once, and any end (of the press or of a
    // comparison); between, a few times a second.
    const int finished = (shown_->Finished() ? 1 : 0) + (ComparisonsFinished() ? 2 : 0);
    if (finished == summaryFinished_ && summaryShown_.isValid() && summaryShown_.elapsed() < kSummaryMs)
        return;
    summaryFinished_ = finished;
    SummaryFigures figures;
    figures.shown = ColumnOf(MethodName(method_), shown_.get(), {});
    const auto column = [this](const Comparison& comparison) {
        return ColumnOf(comparison.name,
                        comparison.computation ? comparison.computation->Listing().get() : nullptr,
                        comparison.failure);
    };
    // Comparisons about to start already have their rows, and those a stop
    // kept from starting say so: the summary keeps its height, and the
    // listing its place, all through a press.
    const auto waiting = [this](const QString& name) {
        return SummaryColumn{name, {}, {}, pending_ ? ComputedListing::Outcome::Running : ComputedListing::Outcome::Stopped,
                             {}};
    };
    if (plain_)
        figures.plain = column(*plain_);
    else if (withEvents_)
        figures.plain = waiting(kPlainName);
    figures.other = other_ ? column(*other_) : waiting(MethodName(OtherMethod(method_)));
    if (figures.plain)
        figures.plain->label = QStringLiteral("変更なし");
    // With refinances that applied, or may yet apply.
    if (withRefinances_ && (!shown_->Finished() || figures.shown.summary.firstRefinanceRow)) {
        figures.withoutRefinances = withoutRefinances_ ? column(*withoutRefinances_) : waiting(kWithoutRefinancesName);
        figures.refinance = refinanceAnswer_;
    }
    figures.rulesLeftOut = rulesLeftOut_;
    // The burden ratio of level payments, from the payment at the start.
    if (const auto income = Income ? Income() : std::nullopt; income && figures.shown.summary.firstPayment) {
        std::optional<Budget> budget;
        try {
            budget = ReadBudgetFigures(*income);
        } catch (const Error&) {
            // The dialog shows what is wrong with the income.
        }
        if (budget) {
            figures.income = *budget->income;
            try {
                figures.burdenTenths = PlanBurdenTenths(figures.shown.summary, 12 / monthsPerRow_, *budget);
            } catch (const Error& error) {
                // The plan's own figures overflow the ratio: 概要 says so.
                figures.burdenFailure = QString::fromStdString(error.what());
            }
        }
    }
    // The deduction once the schedules are complete: over its period, and
    // without the events, for what a prepayment that ends it costs.
    if (shown_->Deduction()) {
        figures.deduction = YearlyLines(shown_).Deduction();
        if (CompletePlainListing() != nullptr)
            if (const auto without = YearlyLines(plain_->computation->Listing()).Deduction())
                figures.plainDeduction = without->total;
    }
    if (!borrowerFigured_ && shown_->GetOutcome() == ComputedListing::Outcome::Completed) {
        costs_ = shown_->Costs();
        ages_ = shown_->Ages();
        borrowerFigured_ = true;
    }
    figures.costs = costs_;
    figures.ages = ages_;
    figures.stale = stale_;
    if (EventsButtonCaption)
        figures.eventsButton = EventsButtonCaption();
    figures.monthsPerRow = monthsPerRow_;
    figures.separators = shown_->LineSeparators();
    Summary->Show(figures);
    if (figures.shown.summary.rows > 0)
        summaryShown_.start();
}

void ResultViews::IncomeChanged()
{
    summaryShown_.invalidate();
    RefreshSummary();
}

void ResultViews::Refresh()
{
    if (!shown_)
        return;
    CompareRefinanceWhenReady();
    RefreshSummary();
    Yearly->Refresh();
    if (ChartPage_->isVisible())
        Chart->Refresh();
    if (shown_->Finished() && ComparisonsFinished()) {
        refresh_->stop();
        Chart->Refresh();
    }
}

}  // namespace hensai
