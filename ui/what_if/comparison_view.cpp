/*
 * Holds up to four repayment plans, works them out in the background and sets their figures side
 * by side in a table, compared with the plan in the first place. A plan enters through Start,
 * which reads its inputs, makes a ListingComputation for it and stores both in plans_. Fill then
 * carries plans_ to the screen: it runs again on a timer, when a listing finishes and when a
 * break-even is found. It first lets FindBreakEvens start or collect comparisons, then asks
 * Figures for the cells and emits the balances for the chart. The break-even threads leave plans_
 * alone: they work on shared listings and a stop flag, and queue a Refresh.
 */
#include "ui/what_if/comparison_view.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "calc/schedule/costs.h"
#include "calc/schedule/events.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"
#include "calc/text/cp932.h"
#include "calc/views/plan_outcome.h"
#include "save/listing_file.h"
#include "ui/application.h"
#include "ui/what_if/accessible_combo_box.h"

namespace hensai {

namespace {

// The rows' headings, calc's; the last is 状態.
const QStringList& Headings()
{
    // Built on the first call and kept, since the constructor, Fill and Lines ask for it
    // repeatedly. Its size is the table's row count, so a column of figures has to match it row
    // for row.
    static const QStringList headings = [] {
        QStringList texts;
        for (const std::string& heading : ComparisonHeadings())
            texts << QString::fromStdString(heading);
        return texts;
    }();
    return headings;
}

QString PlanName(int slot) { return QStringLiteral("案 %1").arg(QChar(u'A' + slot)); }

// The plan's lines for its column's tooltip, each cut at kShownInput
// characters and no more than kToolTipLines of them: a plan from a file
// may hold a line of a mebibyte, or thousands of events.
constexpr qsizetype kToolTipLines = 40;
QString ToolTipOf(const Plan& plan)
{
    const std::string text = PlanText({plan});
    QStringList lines;
    // Goes through the text by views, so a very long line is cut before it is converted. The test
    // lets one line past the limit in: with 41 lines collected the loop ends, and the 41st serves
    // as the sign that the text was longer.
    for (std::string_view rest = text; !rest.empty() && lines.size() <= kToolTipLines;) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // No character takes more than four bytes.
        const std::string_view start = line.substr(0, 4 * kShownInput);
        // The byte cut may fall inside a character. The broken end then lies beyond the first
        // kShownInput characters, and left() below drops it.
        QString shown = QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size()));
        if (shown.size() > kShownInput || start.size() < line.size())
            shown = shown.left(kShownInput) + QChar(0x2026);
        lines << shown;
    }
    // The 41st line gives way to a lone ellipsis; a plan of exactly 40 lines is shown whole.
    if (lines.size() > kToolTipLines) {
        lines.resize(kToolTipLines);
        lines << QString(QChar(0x2026));
    }
    return lines.join(QLatin1Char('\n'));
}

// The message of the error that ended a listing.
QString FailureOf(const ComputedListing& listing)
{
    // Rethrown to get at the message, as an exception_ptr cannot be read directly. It must not be
    // null here, so Figures calls this for a listing whose outcome is Failed and for no other.
    // What is not a std::exception gets the general text at the end.
    try {
        std::rethrow_exception(listing.Error());
    } catch (const std::exception& error) {
        return ShownMessage(QString::fromStdString(error.what()));
    } catch (...) {
    }
    return QStringLiteral("予期しないエラー");
}

}  // namespace

ComparisonView::ComparisonView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("比較"));
    Table = new QTableWidget(static_cast<int>(Headings().size()), kMostPlans, this);
    Table->setAccessibleName(QStringLiteral("比較"));
    Table->setVerticalHeaderLabels(Headings());
    QStringList names;
    for (int slot = 0; slot < kMostPlans; ++slot)
        names << PlanName(slot);
    Table->setHorizontalHeaderLabels(names);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectColumns);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The starting mode; FitColumns switches it as the figures grow or the view is resized.
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QFont small = Table->font();
    small.setPixelSize(12);
    Table->setFont(small);

    // Like the listing: reached with F6, left with Tab.
    Table->setFocusPolicy(Qt::ClickFocus);
    Table->setTabKeyNavigation(false);

    NameComboBoxesByTheirAccessibleNames();
    Slot = new QComboBox(this);
    Slot->addItems(names);
    Slot->setAccessibleName(QStringLiteral("入れる案"));
    auto* slotLabel = new QLabel(QStringLiteral("入れる案(&N)"), this);
    slotLabel->setBuddy(Slot);
    slotLabel->setFont(small);
    KeepButton = new QPushButton(QStringLiteral("今の条件を案にする(&K)"), this);
    RestoreButton = new QPushButton(QStringLiteral("フォームに戻す(&F)"), this);
    RemoveButton = new QPushButton(QStringLiteral("案を消す(&D)"), this);
    OpenButton = new QPushButton(QStringLiteral("開く(&O)…"), this);
    SaveButton = new QPushButton(QStringLiteral("保存(&W)…"), this);
    // As the chart's button: Alt and the letter, never a Tab stop.
    Slot->setFocusPolicy(Qt::ClickFocus);
    for (QPushButton* button : {KeepButton, RestoreButton, RemoveButton, OpenButton, SaveButton}) {
        // In a dialog an auto-default button can be pressed by Enter, which would keep or remove a
        // plan unasked.
        button->setAutoDefault(false);
        button->setFont(small);
        button->setFocusPolicy(Qt::ClickFocus);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(slotLabel);
    buttons->addWidget(Slot);
    buttons->addWidget(KeepButton);
    buttons->addWidget(RestoreButton);
    buttons->addWidget(RemoveButton);
    buttons->addStretch();
    buttons->addWidget(OpenButton);
    buttons->addWidget(SaveButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Table, 1);
    layout->addLayout(buttons);

    // Puts a button's action inside Application::RunHandler. The action is copied into the slot,
    // but the inner lambda refers to it, so RunHandler has to call it before returning.
    const auto handled = [this](auto action) { return [this, action] { Application::RunHandler([&] { action(); }); }; };
    connect(KeepButton, &QPushButton::clicked, this, handled([this] { Keep(Slot->currentIndex()); }));
    // Does nothing when no column is selected, when the selected place is empty or when the window
    // has set no RestorePlan.
    connect(RestoreButton, &QPushButton::clicked, this, handled([this] {
                if (const int slot = SelectedSlot(); slot >= 0 && plans_[slot] && RestorePlan)
                    RestorePlan(plans_[slot]->plan);
            }));
    connect(RemoveButton, &QPushButton::clicked, this, handled([this] {
                if (const int slot = SelectedSlot(); slot >= 0)
                    Remove(slot);
            }));
    connect(OpenButton, &QPushButton::clicked, this, handled([this] { OpenWithDialog(); }));
    connect(SaveButton, &QPushButton::clicked, this, handled([this] { SaveWithDialog(); }));
    // Polls while work goes on, so that the figures and chart lines move before a listing is
    // finished. Refresh comes before Finished because it may itself start or take in a break-even,
    // which decides whether the timer can rest.
    auto* timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        Refresh();
        if (Finished())
            timer->stop();
    });
    // Qt calls slots in the order they were connected, so the timer starts after the click's own
    // action has ended. Started before it, the timer could tick while the file dialog is open,
    // find nothing to wait for and stop before the file's plans arrive.
    connect(KeepButton, &QPushButton::clicked, timer, qOverload<>(&QTimer::start));
    connect(OpenButton, &QPushButton::clicked, timer, qOverload<>(&QTimer::start));
    // Makes the table's items and shows the four places as empty.
    Fill();
}

// plans_ is destroyed before the QWidget base, and each BreakEven in it waits for its thread. A
// thread that still queues a Refresh on this view therefore finds a live QObject, whose end then
// discards the queued call.
ComparisonView::~ComparisonView() = default;

int ComparisonView::SelectedSlot() const
{
    const QList<QTableWidgetSelectionRange> ranges = Table->selectedRanges();
    // Whole columns are selected one at a time, so the first range is the selection. Without one
    // the current cell's column serves, which Qt gives as -1 when there is no current cell.
    if (!ranges.isEmpty())
        return ranges.front().leftColumn();
    return Table->currentColumn();
}

void ComparisonView::Keep(int slot)
{
    if (slot < 0 || slot >= kMostPlans || !CurrentPlan)
        return;
    Plan plan = CurrentPlan();
    // Names are how a plan file tells its plans apart: never one twice.
    const std::string letter(1, static_cast<char>('A' + slot));
    // The slot being filled is left out: its old plan is about to be replaced, so keeping 案 B
    // twice gives the name B both times.
    const auto taken = [&](const std::string& name) {
        for (int other = 0; other < kMostPlans; ++other)
            if (other != slot && plans_[static_cast<std::size_t>(other)] &&
                plans_[static_cast<std::size_t>(other)]->plan.name == name)
                return true;
        return false;
    };
    plan.name = letter;
    // If a plan opened from a file into 案 A is named B, keeping 案 B gives B (2), or B (3) if that
    // is taken too. At most three other plans exist, so the search ends soon.
    for (int number = 2; taken(plan.name); ++number)
        plan.name = letter + " (" + std::to_string(number) + ")";
    Start(slot, std::move(plan));
    // The next kept goes to the next empty place.
    for (int next = 0; next < kMostPlans; ++next) {
        if (!plans_[next]) {
            Slot->setCurrentIndex(next);
            break;
        }
    }
}

void ComparisonView::Remove(int slot)
{
    // The slot must be from 0 to kMostPlans - 1, as it is not checked here. The reset waits for
    // the plan's break-even thread to stop. When 案 A goes, the Fill below also drops the other
    // plans' break-evens, which were measured against it.
    plans_[static_cast<std::size_t>(slot)].reset();
    Fill();
}

std::vector<Plan> ComparisonView::Plans() const
{
    // Empty places are skipped and not marked: plans in A and C give a list of two, which SetPlans
    // would put in A and B.
    std::vector<Plan> plans;
    for (const auto& kept : plans_)
        if (kept)
            plans.push_back(kept->plan);
    return plans;
}

void ComparisonView::SetPlans(const std::vector<Plan>& plans)
{
    // All places are emptied before the first Start, because Start calls Fill, which would
    // otherwise compare a new plan with an old one. Plans beyond the fourth are left out.
    for (auto& kept : plans_)
        kept.reset();
    for (std::size_t i = 0; i < plans.size() && i < plans_.size(); ++i)
        Start(static_cast<int>(i), plans[i]);
    // Needed for an empty list, where no Start has redrawn the table.
    Fill();
}

void ComparisonView::Start(int slot, Plan plan)
{
    // The plan is moved in first, and from here on it is read from kept.
    Kept kept{std::move(plan), nullptr, {}, {}};
    kept.toolTip = ToolTipOf(kept.plan);
    // Worked out as a press works out its schedule; what fails before the
    // first row shows in the plan's column.
    try {
        LoanTerms terms;
        ReadInput(kept.plan.inputs, terms);
        // Must come before MakeScenario: ReadBorrower can raise the principal in terms by the
        // costs added to the loan, and the schedule has to repay those too.
        const BorrowerFigures borrower = ReadBorrower(kept.plan.costs, kept.plan.birth, kept.plan.inputs, terms);
        ScenarioInput scenario = kept.plan.scenario;
        // The rule is applied to level payments alone. It is switched off in this copy, so the
        // plan itself keeps its choice when it is saved or put back into the form.
        scenario.fiveYearRule = scenario.fiveYearRule && kept.plan.method == RepaymentMethod::LevelPayment;
        const ScheduleStepper stepper = MakeScenario(kept.plan.method, terms, scenario);
        std::optional<DeductionPlan> deduction;
        if (kept.plan.deduction)
            deduction = ReadDeduction(*kept.plan.deduction, terms, ParseInteger(kept.plan.inputs.KariireNen));
        kept.computation = std::make_unique<ListingComputation>(stepper, CurrentSeparators(), deduction, borrower);
        connect(kept.computation.get(), &ListingComputation::finished, this,
                [this] { Application::RunHandler([this] { Refresh(); }); });
    } catch (const Error& error) {
        // The plan is still stored, without a computation; Figures takes the missing computation
        // as the sign to show this text. An exception of another type leaves Start before the
        // store below, and the place keeps its former plan.
        kept.failure = ShownMessage(QString::fromStdString(error.what()));
    }
    // Replaces the former plan together with its computation, cached outcome and break-even, so
    // nothing worked out for the old plan can show for the new one.
    plans_[static_cast<std::size_t>(slot)] = std::move(kept);
    Fill();
}

bool ComparisonView::Finished() const
{
    for (int slot = 0; slot < kMostPlans; ++slot) {
        const auto& kept = plans_[static_cast<std::size_t>(slot)];
        if (kept && kept->computation && !kept->computation->Listing()->Finished())
            return false;
        // A break-even that is wanted but not yet started counts as unfinished. Without this the
        // timer could stop between the end of the listings and the answer.
        if (BreakEvenWanted(slot) && !(kept->againstFirst && kept->againstFirst->answer))
            return false;
    }
    return true;
}

ComparisonView::BreakEven::~BreakEven()
{
    // The thread reads stop in this very object, so the object may not go before the thread has
    // ended. Setting the flag first asks it to end early. A future whose answer was taken is no
    // longer valid, and waiting on it would be undefined.
    stop = true;
    if (work.valid())
        work.wait();
}

std::shared_ptr<const ComputedListing> ComparisonView::CompleteFirst() const
{
    const auto& first = plans_[0];
    // Finished is not enough, as a listing that failed is no ground for comparison. The pointer
    // returned shares ownership, so a thread can go on reading the listing after 案 A is replaced.
    if (!first || !first->computation ||
        first->computation->Listing()->GetOutcome() != ComputedListing::Outcome::Completed)
        return nullptr;
    return first->computation->Listing();
}

bool ComparisonView::BreakEvenWanted(int slot) const
{
    const auto& kept = plans_[static_cast<std::size_t>(slot)];
    if (slot == 0 || !kept || !kept->computation || !CompleteFirst())
        return false;
    const ComputedListing& listing = *kept->computation->Listing();
    return listing.GetOutcome() == ComputedListing::Outcome::Completed &&
           listing.SummarySoFar().firstRefinanceRow.has_value();
}

void ComparisonView::FindBreakEvens()
{
    const auto first = CompleteFirst();
    for (int slot = 1; slot < kMostPlans; ++slot) {
        auto& kept = plans_[static_cast<std::size_t>(slot)];
        if (!kept)
            continue;
        auto& breakEven = kept->againstFirst;
        // Drops an answer that is no longer wanted or was measured against an earlier 案 A.
        // Comparing pointers is enough: against keeps the old listing alive, so a new one cannot
        // have the same address. The reset waits for the thread.
        if (!BreakEvenWanted(slot) || (breakEven && breakEven->against != first)) {
            breakEven.reset();
            if (!BreakEvenWanted(slot))
                continue;
        }
        if (!breakEven) {
            // The break-even may lie a long way on: off the window's thread.
            breakEven = std::make_unique<BreakEven>();
            breakEven->against = first;
            const auto listing = kept->computation->Listing();
            // This address stays good even when Kept is moved, since the BreakEven lives on the
            // heap, and its destructor waits for the thread that uses it.
            BreakEven* work = breakEven.get();
            // The async policy is needed: a deferred task would run only when asked for its
            // result, and the zero wait below would never find it ready. The listings are captured
            // as shared pointers, so they outlast their plans if need be.
            work->work = std::async(std::launch::async, [this, work, listing, first] {
                auto answer = CompareRefinance(*listing, *first, work->stop);
                // Taken in on the window's thread; dropped if the view is gone by then.
                QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
                return answer;
            });
        } else if (!breakEven->answer && breakEven->work.valid() &&
                   breakEven->work.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            // Reached when a wait of zero seconds finds the answer ready, so the window does not
            // block. get() may be called once and leaves the future invalid, which is why valid()
            // is tested first.
            breakEven->answer = breakEven->work.get();
        }
    }
}

const PlanOutcome* ComparisonView::OutcomeOf(const Kept& kept)
{
    if (!kept.computation || kept.computation->Listing()->GetOutcome() != ComputedListing::Outcome::Completed)
        return nullptr;
    // Worked out at the first request and kept, as Fill asks at each tick. It cannot grow stale,
    // because a completed listing is final and Start replaces the whole Kept. The pointer returned
    // holds as long as that Kept does.
    if (!kept.outcome)
        kept.outcome = hensai::OutcomeOf(kept.computation->Listing());
    return &*kept.outcome;
}

QStringList ComparisonView::Figures(const Kept& kept, const Kept* first) const
{
    std::vector<ComparedFigure> column;
    if (const PlanOutcome* outcome = OutcomeOf(kept)) {
        // Null for 案 A itself and while 案 A is incomplete: there is then nothing to take a
        // difference from.
        const PlanOutcome* theirs = first != nullptr && first != &kept ? OutcomeOf(*first) : nullptr;
        // A refinance against 案 A: from which row its savings cover its cash costs.
        BreakEvenAgainstFirst breakEven;
        if (kept.againstFirst && kept.againstFirst->answer)
            breakEven = {BreakEvenAgainstFirst::Stage::Found, kept.againstFirst->answer->breakEven};
        else if (kept.againstFirst)
            breakEven.stage = BreakEvenAgainstFirst::Stage::Finding;
        column = ComparisonColumn(*outcome, theirs, breakEven, CurrentSeparators());
    } else if (!kept.computation) {
        column = UnfinishedColumn(UnfinishedState(nullptr, kept.failure.toStdString()));
    } else {
        const ComputedListing& listing = *kept.computation->Listing();
        const bool failed = listing.GetOutcome() == ComputedListing::Outcome::Failed;
        column = UnfinishedColumn(UnfinishedState(&listing, failed ? FailureOf(listing).toStdString() : ""));
    }
    // The figure, its difference from 案 A's and its warning, a line each.
    QStringList cells;
    // An empty difference or warning adds no line, so a cell has from one to three. Fill and Lines
    // index the result by heading row, so the column has to hold a figure for each heading.
    for (const ComparedFigure& figure : column) {
        QString cell = QString::fromStdString(figure.value);
        for (const std::string* under : {&figure.difference, &figure.warning})
            if (!under->empty())
                cell += QLatin1Char('\n') + QString::fromStdString(*under);
        cells << cell;
    }
    return cells;
}

void ComparisonView::Fill()
{
    // Comes first, so that an answer just found is in the figures drawn below.
    FindBreakEvens();
    const Kept* first = plans_[0] ? &*plans_[0] : nullptr;
    std::vector<ChartView::PlanBalance> lines;
    for (int slot = 0; slot < kMostPlans; ++slot) {
        const auto& kept = plans_[static_cast<std::size_t>(slot)];
        const QStringList cells = kept ? Figures(*kept, first) : QStringList(Headings().size());
        for (int row = 0; row < static_cast<int>(Headings().size()); ++row) {
            // The items are made on the first pass and reused after it, as this runs many times
            // while plans are worked out.
            auto* item = Table->item(row, slot);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                Table->setItem(row, slot, item);
            }
            item->setText(row == Headings().size() - 1 && !kept ? QStringLiteral("なし") : cells[row]);
        }
        Table->horizontalHeaderItem(slot)->setToolTip(kept ? kept->toolTip : QString());
        // A plan is drawn from its first row on, so its line grows as the work goes on; one
        // without rows has no balance to sample.
        if (kept && kept->computation && kept->computation->Listing()->RowsDone() > 0)
            lines.push_back({PlanName(slot), SampleBalance(*kept->computation->Listing(), 100)});
    }
    FitColumns();
    emit balancesChanged(std::move(lines));
}

void ComparisonView::Refresh() { Fill(); }

void ComparisonView::FitColumns()
{
    QHeaderView* header = Table->horizontalHeader();
    int widest = 0;
    for (int column = 0; column < kMostPlans; ++column) {
        widest = std::max(widest, header->sectionSizeHint(column));
        for (int row = 0; row < Table->rowCount(); ++row)
            widest = std::max(widest, Table->sizeHintForIndex(Table->model()->index(row, column)).width() + 1);
    }
    // Stretched columns are equally wide, so the widest figure decides for all four. With a widest
    // of 120 pixels they need 480: a viewport of 500 stretches them, one of 460 sizes each by its
    // contents.
    const bool fits = widest * kMostPlans <= Table->viewport()->width();
    header->setSectionResizeMode(fits ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

void ComparisonView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitColumns();
}

QStringList ComparisonView::Lines() const
{
    if (Plans().empty())
        return {};
    const Kept* first = plans_[0] ? &*plans_[0] : nullptr;
    std::vector<QStringList> columns;
    // The empty first entry stands over the row names, so column c has its heading at c + 1.
    QStringList heading = {QString()};
    for (int slot = 0; slot < kMostPlans; ++slot) {
        if (!plans_[static_cast<std::size_t>(slot)])
            continue;
        heading << PlanName(slot);
        QStringList cells = Figures(*plans_[static_cast<std::size_t>(slot)], first);
        // A printed row is a single line, so a figure's difference and warning follow it after a
        // space.
        for (QString& cell : cells)
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
        columns.push_back(cells);
    }
    // Widths by the characters of code page 932: full-width ones count two.
    const auto width = [](const QString& text) {
        // 案 A counts four: two for the first character and one each for the space and the letter.
        // Counting characters would give three, and the columns would not line up.
        return static_cast<int>(Utf8ToCp932(text.toStdString()).size());
    };
    const auto padded = [&](const QString& text, int size, bool right) {
        const QString space(std::max(0, size - width(text)), QLatin1Char(' '));
        return right ? space + text : text + space;
    };
    int nameWidth = 0;
    for (const QString& row : Headings())
        nameWidth = std::max(nameWidth, width(row));
    std::vector<int> widths;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // The heading counts as well as the cells, so the padding below does not run short for
        // either.
        int most = width(heading[static_cast<qsizetype>(c + 1)]);
        for (const QString& cell : columns[c])
            most = std::max(most, width(cell));
        widths.push_back(most);
    }
    QStringList lines;
    QString line = padded({}, nameWidth, false);
    for (std::size_t c = 0; c < columns.size(); ++c)
        line += QStringLiteral("  ") + padded(heading[static_cast<qsizetype>(c + 1)], widths[c], true);
    lines << line;
    for (int row = 0; row < static_cast<int>(Headings().size()); ++row) {
        line = padded(Headings()[row], nameWidth, false);
        for (std::size_t c = 0; c < columns.size(); ++c)
            line += QStringLiteral("  ") + padded(columns[c][row], widths[c], true);
        lines << line;
    }
    return lines;
}

void ComparisonView::SaveWithDialog()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("比較案を保存"), QStringLiteral("比較案.txt"),
                                                      QStringLiteral("比較案 (*.txt)"));
    if (!path.isEmpty())
        Save(path);
}

void ComparisonView::Save(const QString& path)
{
    // The text is complete before the file is touched, so a failure in making it leaves an
    // existing file as it was.
    const std::string text = PlanFileText(Plans());
    bool given = false;
    // The source gives the whole text on the first call and an empty view on later ones. The view
    // points into text, which lives until the write returns.
    WriteListingFile(QFile::encodeName(path).toStdString(), [&]() -> std::string_view {
        return std::exchange(given, true) ? std::string_view() : std::string_view(text);
    });
}

void ComparisonView::OpenWithDialog()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("比較案を開く"), {},
                                                      QStringLiteral("比較案 (*.txt);;すべて (*)"));
    if (!path.isEmpty())
        Open(path);
}

void ComparisonView::Open(const QString& path)
{
    // The file is read in full before SetPlans clears anything, so a file that cannot be read
    // leaves the kept plans in place.
    SetPlans(ReadPlanFile(QFile::encodeName(path).toStdString(), kMostPlans));
}

}  // namespace hensai
