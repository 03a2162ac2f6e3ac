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
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"
#include "calc/views/yearly_lines.h"
#include "save/listing_file.h"
#include "ui/application.h"
#include "ui/what_if/accessible_combo_box.h"

namespace hensai {

namespace {

// 総返済額 is what the schedule pays, costs added to the loan among it;
// 総支払額 adds the costs paid in cash, the same for every plan however
// it pays them, and 実質金利 sets what was received against all of it.
const QStringList kRows = {QStringLiteral("毎回の返済額 (当初)"),     QStringLiteral("毎回の返済額 (変更後)"),
                           QStringLiteral("完済"),                   QStringLiteral("完済時年齢"),
                           QStringLiteral("返済回数"),               QStringLiteral("総返済額"),
                           QStringLiteral("総支払額 (諸費用込み)"),  QStringLiteral("実質金利"),
                           QStringLiteral("利息総額"),               QStringLiteral("繰上返済額"),
                           QStringLiteral("諸費用 (現金)"),          QStringLiteral("諸費用 (借入に加算)"),
                           QStringLiteral("損益分岐 (案 A に対して)"), QStringLiteral("控除見込み額"),
                           QStringLiteral("状態")};
enum Row {
    kFirstPayment,
    kFinalPayment,
    kPaidOff,
    kLastAge,
    kRowCount,
    kTotal,
    kTotalWithCosts,
    kEffectiveRate,
    kInterest,
    kPrepaid,
    kCostsCash,
    kCostsLoan,
    kBreakEven,
    kDeduction,
    kState
};

QString PlanName(int slot) { return QStringLiteral("案 %1").arg(QChar(u'A' + slot)); }

// The plan's lines for its column's tooltip, each cut at kShownInput
// characters and no more than kToolTipLines of them: a plan from a file
// may hold a line of a mebibyte, or thousands of events.
constexpr qsizetype kToolTipLines = 40;
QString ToolTipOf(const Plan& plan)
{
    const std::string text = PlanText({plan});
    QStringList lines;
    for (std::string_view rest = text; !rest.empty() && lines.size() <= kToolTipLines;) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // No character takes more than four bytes.
        const std::string_view start = line.substr(0, 4 * kShownInput);
        QString shown = QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size()));
        if (shown.size() > kShownInput || start.size() < line.size())
            shown = shown.left(kShownInput) + QChar(0x2026);
        lines << shown;
    }
    if (lines.size() > kToolTipLines) {
        lines.resize(kToolTipLines);
        lines << QString(QChar(0x2026));
    }
    return lines.join(QLatin1Char('\n'));
}

QString Amount(double amount)
{
    return QString::fromStdString(Cp932ToUtf8(FormatAmount(amount, CurrentSeparators())));
}

// "12,345" and under it "(+1,234)": the figure and what it is more or less than 案 A's.
QString AgainstFirst(double value, const std::optional<double>& first, const QString& unit = {})
{
    QString text = Amount(value) + unit;
    if (first && *first != value) {
        const double difference = value - *first;
        text += QStringLiteral("\n(%1%2%3)").arg(difference > 0 ? QStringLiteral("+") : QStringLiteral("−"),
                                                 Amount(std::abs(difference)), unit);
    }
    return text;
}

struct Numbers {
    double firstPayment = 0, finalPayment = 0, total = 0, totalWithCosts = 0, interest = 0, prepaid = 0, costsCash = 0,
           costsLoan = 0;
    std::int64_t rows = 0;
    std::optional<std::int64_t> deduction;
    std::optional<std::int64_t> rateThousandths;  // 実質金利, when the plan has costs or asks for it
    std::optional<std::int64_t> lastAge;          // 完済時年齢, with the borrower's birth
};

// "0.934 %" and under it "(+0.131 %)": the rate and how far it is from 案 A's.
QString RateAgainstFirst(std::int64_t thousandths, const std::optional<std::int64_t>& first)
{
    QString text = QString::fromStdString(ThousandthsText(thousandths)) + QStringLiteral(" %");
    if (first && *first != thousandths)
        text += QStringLiteral("\n(%1%2 %)")
                    .arg(thousandths > *first ? QStringLiteral("+") : QStringLiteral("−"),
                         QString::fromStdString(ThousandthsText(std::abs(thousandths - *first))));
    return text;
}

// The message of the error that ended a listing.
QString FailureOf(const ComputedListing& listing)
{
    try {
        std::rethrow_exception(listing.Error());
    } catch (const std::exception& error) {
        return ShownMessage(QString::fromStdString(error.what()));
    } catch (...) {
    }
    return QStringLiteral("予期しないエラー");
}

Numbers NumbersOf(const std::shared_ptr<const ComputedListing>& shared, const std::optional<CostsSummary>& costs,
                  const std::optional<AgeSummary>& ages)
{
    const ComputedListing& listing = *shared;
    const ScheduleSummary summary = listing.SummarySoFar();
    Numbers numbers;
    numbers.firstPayment = summary.firstPayment ? *summary.firstPayment : summary.firstRowPayment;
    numbers.finalPayment = summary.finalPayment ? *summary.finalPayment : summary.lastRowPayment;
    numbers.total = summary.totalPaid;
    numbers.interest = summary.interestPaid;
    numbers.prepaid = summary.prepaid;
    numbers.totalWithCosts = Store(Add(summary.totalPaid, summary.refinanceCostsCash));
    numbers.costsCash = summary.refinanceCostsCash;
    numbers.costsLoan = summary.refinanceCostsLoan;
    // With costs at borrowing: those too, and what was received against all that was paid.
    if (costs) {
        numbers.totalWithCosts = costs->wholeCost;
        numbers.costsCash = Store(Add(numbers.costsCash, static_cast<double>(costs->costs.Cash())));
        numbers.costsLoan = Store(Add(numbers.costsLoan, static_cast<double>(costs->costs.Loan())));
        numbers.rateThousandths = costs->rate.thousandths;
    }
    if (ages)
        numbers.lastAge = ages->atLast;
    numbers.rows = summary.rows;
    if (listing.Deduction())
        if (const auto deduction = YearlyLines(shared).Deduction())
            numbers.deduction = deduction->total;
    return numbers;
}

}  // namespace

ComparisonView::ComparisonView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("比較"));
    Table = new QTableWidget(static_cast<int>(kRows.size()), kMostPlans, this);
    Table->setAccessibleName(QStringLiteral("比較"));
    Table->setVerticalHeaderLabels(kRows);
    QStringList names;
    for (int slot = 0; slot < kMostPlans; ++slot)
        names << PlanName(slot);
    Table->setHorizontalHeaderLabels(names);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectColumns);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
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

    const auto handled = [this](auto action) { return [this, action] { Application::RunHandler([&] { action(); }); }; };
    connect(KeepButton, &QPushButton::clicked, this, handled([this] { Keep(Slot->currentIndex()); }));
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
    auto* timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        Refresh();
        if (Finished())
            timer->stop();
    });
    connect(KeepButton, &QPushButton::clicked, timer, qOverload<>(&QTimer::start));
    connect(OpenButton, &QPushButton::clicked, timer, qOverload<>(&QTimer::start));
    Fill();
}

ComparisonView::~ComparisonView() = default;

int ComparisonView::SelectedSlot() const
{
    const QList<QTableWidgetSelectionRange> ranges = Table->selectedRanges();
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
    const auto taken = [&](const std::string& name) {
        for (int other = 0; other < kMostPlans; ++other)
            if (other != slot && plans_[static_cast<std::size_t>(other)] &&
                plans_[static_cast<std::size_t>(other)]->plan.name == name)
                return true;
        return false;
    };
    plan.name = letter;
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
    plans_[static_cast<std::size_t>(slot)].reset();
    Fill();
}

std::vector<Plan> ComparisonView::Plans() const
{
    std::vector<Plan> plans;
    for (const auto& kept : plans_)
        if (kept)
            plans.push_back(kept->plan);
    return plans;
}

void ComparisonView::SetPlans(const std::vector<Plan>& plans)
{
    for (auto& kept : plans_)
        kept.reset();
    for (std::size_t i = 0; i < plans.size() && i < plans_.size(); ++i)
        Start(static_cast<int>(i), plans[i]);
    Fill();
}

void ComparisonView::Start(int slot, Plan plan)
{
    Kept kept{std::move(plan), nullptr, {}, {}};
    kept.toolTip = ToolTipOf(kept.plan);
    // Worked out as a press works out its schedule; what fails before the
    // first row shows in the plan's column.
    try {
        LoanTerms terms;
        ReadInput(kept.plan.inputs, terms);
        const BorrowerFigures borrower = ReadBorrower(kept.plan.costs, kept.plan.birth, kept.plan.inputs, terms);
        ScenarioInput scenario = kept.plan.scenario;
        scenario.fiveYearRule = scenario.fiveYearRule && kept.plan.method == RepaymentMethod::LevelPayment;
        const ScheduleStepper stepper = MakeScenario(kept.plan.method, terms, scenario);
        std::optional<DeductionPlan> deduction;
        if (kept.plan.deduction)
            deduction = ReadDeduction(*kept.plan.deduction, terms, ParseInteger(kept.plan.inputs.KariireNen));
        kept.computation = std::make_unique<ListingComputation>(stepper, CurrentSeparators(), deduction, borrower);
        connect(kept.computation.get(), &ListingComputation::finished, this,
                [this] { Application::RunHandler([this] { Refresh(); }); });
    } catch (const Error& error) {
        kept.failure = ShownMessage(QString::fromStdString(error.what()));
    }
    plans_[static_cast<std::size_t>(slot)] = std::move(kept);
    Fill();
}

bool ComparisonView::Finished() const
{
    for (int slot = 0; slot < kMostPlans; ++slot) {
        const auto& kept = plans_[static_cast<std::size_t>(slot)];
        if (kept && kept->computation && !kept->computation->Listing()->Finished())
            return false;
        if (BreakEvenWanted(slot) && !(kept->againstFirst && kept->againstFirst->answer))
            return false;
    }
    return true;
}

ComparisonView::BreakEven::~BreakEven()
{
    stop = true;
    if (work.valid())
        work.wait();
}

std::shared_ptr<const ComputedListing> ComparisonView::CompleteFirst() const
{
    const auto& first = plans_[0];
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
            BreakEven* work = breakEven.get();
            work->work = std::async(std::launch::async, [this, work, listing, first] {
                auto answer = CompareRefinance(*listing, *first, work->stop);
                // Taken in on the window's thread; dropped if the view is gone by then.
                QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
                return answer;
            });
        } else if (!breakEven->answer && breakEven->work.valid() &&
                   breakEven->work.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            breakEven->answer = breakEven->work.get();
        }
    }
}

QStringList ComparisonView::Figures(const Kept& kept, const Kept* first) const
{
    QStringList cells(kRows.size());
    if (!kept.computation) {
        cells[kState] = QStringLiteral("エラー: ") + kept.failure;
        return cells;
    }
    const ComputedListing& listing = *kept.computation->Listing();
    const ScheduleSummary summary = listing.SummarySoFar();
    switch (listing.GetOutcome()) {
    case ComputedListing::Outcome::Running:
        cells[kState] = QStringLiteral("計算中: 1〜%1 回目").arg(summary.rows);
        return cells;
    case ComputedListing::Outcome::Stopped:
        cells[kState] = QStringLiteral("中止: 1〜%1 回目").arg(summary.rows);
        return cells;
    case ComputedListing::Outcome::Failed:
        cells[kState] = QStringLiteral("エラー: 1〜%1 回目 (%2)").arg(summary.rows).arg(FailureOf(listing));
        return cells;
    case ComputedListing::Outcome::Completed:
        break;
    }
    const auto numbers = [](const Kept& plan) {
        if (!plan.figured) {
            plan.costs = plan.computation->Listing()->Costs();
            plan.ages = plan.computation->Listing()->Ages();
            plan.figured = true;
        }
        return NumbersOf(plan.computation->Listing(), plan.costs, plan.ages);
    };
    const Numbers mine = numbers(kept);
    std::optional<Numbers> theirs;
    if (first != nullptr && first != &kept && first->computation &&
        first->computation->Listing()->GetOutcome() == ComputedListing::Outcome::Completed)
        theirs = numbers(*first);
    const auto of = [&](auto member) -> std::optional<double> {
        if (!theirs)
            return std::nullopt;
        return static_cast<double>((*theirs).*member);
    };
    cells[kFirstPayment] = AgainstFirst(mine.firstPayment, of(&Numbers::firstPayment));
    cells[kFinalPayment] = AgainstFirst(mine.finalPayment, of(&Numbers::finalPayment));
    cells[kPaidOff] = summary.rows > 0 ? QString::fromStdString(DateText(summary.lastDate)) : QStringLiteral("返済なし");
    cells[kRowCount] = AgainstFirst(static_cast<double>(mine.rows),
                                    theirs ? std::optional<double>(static_cast<double>(theirs->rows)) : std::nullopt,
                                    QStringLiteral(" 回"));
    cells[kTotal] = AgainstFirst(mine.total, of(&Numbers::total));
    cells[kTotalWithCosts] = AgainstFirst(mine.totalWithCosts, of(&Numbers::totalWithCosts));
    if (kept.costs && !mine.rateThousandths)
        cells[kEffectiveRate] = QString::fromStdString(NoEffectiveRateText(kept.costs->rate.reason));
    else
        cells[kEffectiveRate] = mine.rateThousandths ? RateAgainstFirst(*mine.rateThousandths,
                                                                         theirs ? theirs->rateThousandths : std::nullopt)
                                                     : QStringLiteral("—");
    cells[kLastAge] = QStringLiteral("—");
    if (mine.lastAge) {
        cells[kLastAge] = AgainstFirst(static_cast<double>(*mine.lastAge),
                                       theirs && theirs->lastAge ? std::optional<double>(static_cast<double>(*theirs->lastAge))
                                                                 : std::nullopt,
                                       QStringLiteral(" 歳"));
        if (*mine.lastAge >= kScreenedAge)
            cells[kLastAge] += QStringLiteral("\n80 歳以上");
    }
    cells[kInterest] = AgainstFirst(mine.interest, of(&Numbers::interest));
    cells[kPrepaid] = AgainstFirst(mine.prepaid, of(&Numbers::prepaid));
    cells[kCostsCash] = AgainstFirst(mine.costsCash, of(&Numbers::costsCash));
    cells[kCostsLoan] = AgainstFirst(mine.costsLoan, of(&Numbers::costsLoan));
    // A refinance against 案 A: from which row its savings cover its cash costs.
    cells[kBreakEven] = QStringLiteral("—");
    if (kept.againstFirst && kept.againstFirst->answer) {
        const auto& even = kept.againstFirst->answer->breakEven;
        cells[kBreakEven] = even ? QStringLiteral("%1 (%2 回目)").arg(QString::fromStdString(DateText(even->date))).arg(even->row)
                                 : QStringLiteral("回収できません");
    } else if (kept.againstFirst) {
        cells[kBreakEven] = QStringLiteral("計算中");
    }
    if (mine.deduction)
        cells[kDeduction] = AgainstFirst(static_cast<double>(*mine.deduction),
                                         theirs && theirs->deduction
                                             ? std::optional<double>(static_cast<double>(*theirs->deduction))
                                             : std::nullopt);
    else
        cells[kDeduction] = QStringLiteral("—");
    cells[kState] = QStringLiteral("完了");
    return cells;
}

void ComparisonView::Fill()
{
    FindBreakEvens();
    const Kept* first = plans_[0] ? &*plans_[0] : nullptr;
    std::vector<ChartView::PlanBalance> lines;
    for (int slot = 0; slot < kMostPlans; ++slot) {
        const auto& kept = plans_[static_cast<std::size_t>(slot)];
        const QStringList cells = kept ? Figures(*kept, first) : QStringList(kRows.size());
        for (int row = 0; row < static_cast<int>(kRows.size()); ++row) {
            auto* item = Table->item(row, slot);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                Table->setItem(row, slot, item);
            }
            item->setText(row == kState && !kept ? QStringLiteral("なし") : cells[row]);
        }
        Table->horizontalHeaderItem(slot)->setToolTip(kept ? kept->toolTip : QString());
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
    QStringList heading = {QString()};
    for (int slot = 0; slot < kMostPlans; ++slot) {
        if (!plans_[static_cast<std::size_t>(slot)])
            continue;
        heading << PlanName(slot);
        QStringList cells = Figures(*plans_[static_cast<std::size_t>(slot)], first);
        for (QString& cell : cells)
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
        columns.push_back(cells);
    }
    // Widths by the characters of code page 932: full-width ones count two.
    const auto width = [](const QString& text) {
        return static_cast<int>(Utf8ToCp932(text.toStdString()).size());
    };
    const auto padded = [&](const QString& text, int size, bool right) {
        const QString space(std::max(0, size - width(text)), QLatin1Char(' '));
        return right ? space + text : text + space;
    };
    int nameWidth = 0;
    for (const QString& row : kRows)
        nameWidth = std::max(nameWidth, width(row));
    std::vector<int> widths;
    for (std::size_t c = 0; c < columns.size(); ++c) {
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
    for (int row = 0; row < static_cast<int>(kRows.size()); ++row) {
        line = padded(kRows[row], nameWidth, false);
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
    const std::string text = PlanFileText(Plans());
    bool given = false;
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
    SetPlans(ReadPlanFile(QFile::encodeName(path).toStdString(), kMostPlans));
}

}  // namespace hensai
