/*
 * Compares a loan's payments under several interest-rate rises and shows them as a table, a
 * sentence and a stepped chart. SetPlan stores what to compute, Compare reads the boxes and starts
 * the work on another thread, a timer's Poll watches for the end, and Show rewrites the view from
 * table_. The worker and the window share stop_ and rowsDone_, so Stop has to wait for the worker
 * before either is reset. The chart keeps a pointer into table_ and no copy, so a change of table_
 * has to be followed by Show before the next paint.
 */
#include "ui/what_if/rise_view.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <thread>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"
#include "calc/text/plan_file.h"
#include "calc/text/rate_rise_text.h"
#include "ui/application.h"
#include "ui/what_if/amount_text.h"
#include "ui/what_if/error_label.h"

namespace hensai {

namespace {

// How often the work's progress is shown.
constexpr int kPollMs = 50;
// The payments a chart's line is drawn through, whatever the rows.
constexpr std::int64_t kChartPoints = 400;

// The calc code hands over UTF-8 strings, and the widgets take QString.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The scenario's line first, then a colour and a dash of its own for each
// rise: told apart without colour too.
const QColor kRiseColours[] = {QColor(0x1f, 0x5f, 0xa8), QColor(0xd0, 0x6a, 0x1a), QColor(0x2e, 0x8b, 0x57),
                               QColor(0x8e, 0x44, 0xad), QColor(0xc0, 0x20, 0x30), QColor(0x1f, 0x9e, 0x9e),
                               QColor(0x8a, 0x6d, 0x1e)};
// Four dashes against seven colours: as the two lengths share no factor, a pair of colour and dash
// comes back after 28 rises, not after seven.
const Qt::PenStyle kRiseDashes[] = {Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};

// The pen for a row of the table, used for both its line and its legend entry so that the two
// match. Row 0 is the scenario itself. Rise 1 takes the first colour and the first dash; rise 8
// takes the first colour again but the fourth dash, since 7 % 7 is 0 and 7 % 4 is 3.
QPen PenOf(std::size_t row)
{
    if (row == 0)
        return QPen(Qt::black, 3);
    QPen pen(kRiseColours[(row - 1) % std::size(kRiseColours)], 1.6);
    pen.setStyle(kRiseDashes[(row - 1) % std::size(kRiseDashes)]);
    return pen;
}

// Whether a row has a line to draw. Draw calls front() and back() on the payments of the rows that
// pass, so the test for an empty list has to stay.
bool Drawn(const StressRow& row) { return !row.error && !row.skipped && !row.payments.empty(); }

}  // namespace

// Has no table until SetTable is called; painted before that, it shows a line of text in place of
// the plot.
RiseChart::RiseChart(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("金利上昇ごとの返済額のグラフ"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(140);
}

// Takes a pointer without owning it: the table must stay where it is until the next call, and null
// means there is none. The description is built here, so a table changed in place needs another
// call.
void RiseChart::SetTable(const StressTable* table)
{
    table_ = table;
    setAccessibleDescription(Description());
    setToolTip(Description());
    update();
}

// One sentence for each row that has a line. The index i counts all the table's rows, the undrawn
// ones too, because StressRowName finds the name by the row's place in the table.
QString RiseChart::Description() const
{
    if (table_ == nullptr)
        return QStringLiteral("まだ計算していません");
    QStringList lines;
    for (std::size_t i = 0; i < table_->rows.size(); ++i) {
        const StressRow& row = table_->rows[i];
        if (!Drawn(row))
            continue;
        lines << QStringLiteral("%1: 翌回 %2 円, 最大 %3 円, 最終回 %4 円")
                     .arg(Text(StressRowName(*table_, i)),
                          row.nextPayment ? AmountText(*row.nextPayment) : QStringLiteral("なし"),
                          row.largestPayment ? AmountText(*row.largestPayment) : QStringLiteral("なし"),
                          AmountText(row.summary.lastRowPayment));
    }
    return QStringLiteral("返済額の推移。") + lines.join(QStringLiteral("。"));
}

void RiseChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, rect());
}

// Lays everything out inside `area` and uses nothing of the widget's size, so any painter and
// rectangle will do. It first finds the range of the drawn payments, then the scale, then draws
// the grid, the lines and the legend. The font is set in pixels, and the margins are measured from
// it.
void RiseChart::Draw(QPainter& painter, const QRectF& area) const
{
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    if (table_ == nullptr || std::none_of(table_->rows.begin(), table_->rows.end(), Drawn)) {
        painter.setPen(Qt::darkGray);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("返済額のグラフは計算のあとに表示されます"));
        return;
    }
    std::int64_t lastRow = 1;
    double top = 0;
    double least = 0;
    // The first payment seeds both the top and the least. Started from 0, the least would stay 0
    // and the scale could never begin higher.
    bool first = true;
    for (const StressRow& row : table_->rows) {
        if (!Drawn(row))
            continue;
        lastRow = std::max(lastRow, row.payments.back().row);
        for (const StressRow::Payment& payment : row.payments) {
            top = first ? payment.payment : std::max(top, payment.payment);
            least = first ? payment.payment : std::min(least, payment.payment);
            first = false;
        }
    }
    // From 0, unless the payments all lie well above it: then from a round
    // amount below the least, so that the rises stand apart.
    const double span = top - least;
    double bottom = 0;
    // The scale leaves 0 when the spread is smaller than the least payment. With payments from
    // 100,000 to 120,000 the span is 20,000 and the step 10,000; the least less a tenth of the
    // span is 98,000, which rounds down to a bottom of 90,000. The max with 1.0 keeps the
    // logarithm defined when all payments are equal.
    if (least > 0 && span < least) {
        const double step = std::pow(10.0, std::floor(std::log10(std::max(span, 1.0))));
        bottom = std::floor((least - span * 0.1) / step) * step;
    }
    // Some headroom over the highest line: 120,000 over a bottom of 90,000 becomes 122,400. When
    // every payment equals the bottom, the top is put 1 above it, as the heights are divided by
    // the difference.
    top = top > bottom ? top + (top - bottom) * 0.08 : bottom + 1;
    // The left margin is measured from the label of the top amount, so this has to come after the
    // top is final.
    const qreal left = area.left() + metrics.horizontalAdvance(AmountText(top)) + 10;
    // Two names a line, rounded up: seven rows need four legend lines. The plot gives up this
    // height and two text lines more, for the captions under the axis.
    const qreal legendHeight = (metrics.height() + 2) * std::ceil(table_->rows.size() / 2.0) + 6;
    const QRectF plot(left, area.top() + 8, area.right() - left - 10, area.height() - legendHeight - 8 - 2 * metrics.height());
    if (plot.width() <= 10 || plot.height() <= 10)
        return;
    // The amounts on the left, the payments' numbers along the bottom.
    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    // Five lines, at 0, a quarter, a half, three quarters and the whole of the scale. The pen
    // changes twice in each turn because the grid is grey and its amounts are black.
    for (int tick = 0; tick <= 4; ++tick) {
        const qreal y = plot.bottom() - plot.height() * tick / 4;
        painter.setPen(QColor(0xdd, 0xdd, 0xdd));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y - 8, plot.left() - area.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         AmountText(std::round(bottom + (top - bottom) * tick / 4)));
    }
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    const qreal below = plot.bottom() + 2;
    painter.drawText(QRectF(plot.left(), below, plot.width(), metrics.height()), Qt::AlignLeft, QStringLiteral("1 回"));
    painter.drawText(QRectF(plot.left(), below, plot.width(), metrics.height()), Qt::AlignRight,
                     AmountText(static_cast<double>(lastRow)) + QStringLiteral(" 回"));
    painter.drawText(QRectF(plot.left(), below, plot.width(), metrics.height()), Qt::AlignHCenter,
                     QStringLiteral("返済額 (円) の推移"));
    // Places a payment in the plot. Row 1 lies on the left edge and lastRow on the right: with 360
    // rows, row 181 falls at 180/359, about half way. A schedule of one row has no width to divide
    // by, so its point stays at the left. Heights are held within the plot.
    const auto at = [&](const StressRow::Payment& payment) {
        const double x = lastRow > 1 ? static_cast<double>(payment.row - 1) / static_cast<double>(lastRow - 1) : 0;
        const double y = std::clamp((payment.payment - bottom) / (top - bottom), 0.0, 1.0);
        return QPointF(plot.left() + plot.width() * x, plot.bottom() - plot.height() * y);
    };
    // The rises under the scenario's own line, which is drawn last.
    for (std::size_t i = table_->rows.size(); i-- > 0;) {
        const StressRow& row = table_->rows[i];
        if (!Drawn(row))
            continue;
        QPainterPath path(at(row.payments.front()));
        for (std::size_t p = 1; p < row.payments.size(); ++p) {
            // A step where the payment changes: held until the next sample.
            path.lineTo(QPointF(at(row.payments[p]).x(), path.currentPosition().y()));
            // Then straight up or down to the new amount. A payment going from 100,000 to 120,000
            // thus shows as a stair at the later sample, not as a slope that would suggest amounts
            // in between.
            path.lineTo(at(row.payments[p]));
        }
        painter.setPen(PenOf(i));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    // The legend below, two entries a line: a piece of each line and its name.
    const qreal entryWidth = plot.width() / 2;
    qreal y = below + metrics.height() + 4;
    // Rows without a line keep their entry: the name is followed by the reason, and the piece of
    // line is left out. Entries go left, right, then down, so row 2 starts the second line.
    for (std::size_t i = 0; i < table_->rows.size(); ++i) {
        const StressRow& row = table_->rows[i];
        const qreal x = plot.left() + (i % 2) * entryWidth;
        if (i > 0 && i % 2 == 0)
            y += metrics.height() + 2;
        const qreal middle = y + metrics.height() / 2;
        if (Drawn(row)) {
            painter.setPen(PenOf(i));
            painter.drawLine(QPointF(x, middle), QPointF(x + 28, middle));
        }
        painter.setPen(Qt::black);
        QString name = Text(StressRowName(*table_, i));
        if (!Drawn(row))
            name += row.error ? QStringLiteral(" (計算できません)") : QStringLiteral(" (適用されません)");
        // A name longer than half the plot is shortened with dots, so it can't run into the entry
        // beside it.
        painter.drawText(QRectF(x + 34, y, entryWidth - 36, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(name, Qt::ElideRight, entryWidth - 36));
    }
}

// Builds the boxes, the progress strip and the scrolled results, then connects them. Nothing is
// computed here: without a plan method_ is empty, and the closing Show leaves the table and the
// sentence blank.
RiseView::RiseView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("金利上昇"));
    Year = new QLineEdit(this);
    Year->setAccessibleName(QStringLiteral("比べる年"));
    Year->setMaximumWidth(70);
    Month = new QLineEdit(this);
    Month->setAccessibleName(QStringLiteral("比べる月"));
    Month->setMaximumWidth(40);
    Rises = new QLineEdit(this);
    Rises->setAccessibleName(QStringLiteral("上昇幅（年％、いくつでも）"));
    const QString parting(1, QLatin1Char(RiseParting()));
    QStringList rises;
    // The default rises are written with a point. They are put into the box with the decimal
    // separator and the parting mark in use, so that the starting text reads the way a user would
    // type it.
    for (const std::string& rise : StressInput::DefaultRises())
        rises << Text(rise).replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
    Rises->setText(rises.join(parting));
    Rises->setToolTip(QStringLiteral("「%1」で区切ります。0 より下は金利の低下です").arg(parting));
    Fixed = new QLineEdit(this);
    Fixed->setAccessibleName(QStringLiteral("比べる固定金利（年％）"));
    Fixed->setPlaceholderText(QStringLiteral("なし"));
    Fixed->setMaximumWidth(90);
    CompareButton = new QPushButton(QStringLiteral("比べる(&B)"), this);
    CompareButton->setAccessibleName(QStringLiteral("比べる"));
    // Lets Enter press the button while it has the focus; outside a dialog a push button answers
    // to Space alone.
    CompareButton->setAutoDefault(true);
    Message = NewErrorLabel(this, QStringLiteral("入力の誤り"));
    Progress = new ProgressStrip(this);
    Table = new QTableWidget(this);
    Table->setAccessibleName(QStringLiteral("金利上昇の比較表"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->verticalHeader()->hide();
    // Tab leaves the table for the next control rather than walking through its cells; the arrow
    // keys still move within it.
    Table->setTabKeyNavigation(false);
    Sentence = new QLabel(this);
    Sentence->setWordWrap(true);
    Sentence->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Sentence->setAccessibleName(QStringLiteral("固定金利との比較"));
    Chart = new RiseChart(this);

    for (QLineEdit* box : {Year, Month, Rises, Fixed})
        box->setMaxLength(kEditMaxLength);
    // Room for the digits a box is likely to hold, never squeezed narrower.
    const auto digits = [this](int count) { return fontMetrics().horizontalAdvance(QString(count, QLatin1Char('0'))) + 14; };
    Year->setMinimumWidth(digits(5));
    Month->setMinimumWidth(digits(2));
    Fixed->setMinimumWidth(digits(5));
    Rises->setMinimumWidth(digits(14));
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* shown = new QLabel(text, this);
        shown->setBuddy(buddy);
        return shown;
    };
    auto* when = new QHBoxLayout;
    when->addWidget(label(QStringLiteral("年月(&N)"), Year));
    when->addWidget(Year);
    when->addWidget(new QLabel(QStringLiteral("年"), this));
    when->addWidget(Month);
    when->addWidget(new QLabel(QStringLiteral("月の返済の後に"), this));
    when->addSpacing(12);
    when->addWidget(label(QStringLiteral("固定金利(&X)"), Fixed));
    when->addWidget(Fixed);
    when->addWidget(new QLabel(QStringLiteral("％ と比べる"), this));
    when->addStretch();
    auto* how = new QHBoxLayout;
    how->addWidget(label(QStringLiteral("上昇幅(&R)"), Rises));
    how->addWidget(Rises, 1);
    how->addWidget(new QLabel(QStringLiteral("％"), this));
    how->addWidget(CompareButton);
    // The table with all its rows, the sentence and the chart: scrolled
    // whole when the window is small, never cut.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Table);
    column->addWidget(Sentence);
    column->addWidget(Chart, 1);
    Chart->setMinimumHeight(220);
    Table->setParent(content);
    Sentence->setParent(content);
    Chart->setParent(content);
    Scroll = new QScrollArea(this);
    Scroll->setWidget(content);
    // The content follows the width of the view, so the sentence wraps and the chart stretches;
    // the vertical bar appears once the minimum heights no longer fit.
    Scroll->setWidgetResizable(true);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(when);
    layout->addLayout(how);
    layout->addWidget(Message);
    layout->addWidget(Progress);
    layout->addWidget(Scroll, 1);
    for (QWidget* box : std::initializer_list<QWidget*>{Year, Month, Rises, Fixed})
        connect(static_cast<QLineEdit*>(box), &QLineEdit::returnPressed, this,
                [this] { Application::RunHandler([this] { Compare(); }); });
    connect(CompareButton, &QPushButton::clicked, this, [this] { Application::RunHandler([this] { Compare(); }); });
    // textEdited comes from the user's typing and not from setText, so the date SetPlan writes
    // into these boxes does not count as typed.
    for (QLineEdit* box : {Year, Month})
        connect(box, &QLineEdit::textEdited, this, [this] { dateTyped_ = true; });
    // The strip asks for the stop and the view carries it out; the strip is taken away by Stop
    // itself.
    connect(Progress, &ProgressStrip::stopRequested, this, [this] { Stop(); });
    setTabOrder(Year, Month);
    setTabOrder(Month, Rises);
    setTabOrder(Rises, Fixed);
    setTabOrder(Fixed, CompareButton);
    setTabOrder(CompareButton, Table);

    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] { Application::RunHandler([this] { Poll(); }); });
    Show();
}

// The worker writes through pointers to members of this object. A future from std::async waits for
// its task when destroyed, so without the stop flag closing the view would last as long as the
// whole computation.
RiseView::~RiseView() { Stop(); }

// Replaces the plan and drops the old result. The running work is stopped first, so a table of the
// earlier plan can't arrive under the new one. A visible view is computed at once because no show
// event will come for it; a hidden one is left to showEvent.
void RiseView::SetPlan(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario)
{
    Stop();
    method_ = method;
    terms_ = terms;
    scenario_ = scenario;
    compared_ = false;
    table_.reset();
    // The rises and the fixed rate stay as typed; a date typed while a row still carries it.
    const std::optional<StressInput> typed = ParseStressValue((Year->text() + '/' + Month->text()).toStdString());
    // The date falls back to the first payment's in three cases: the user never typed one, what
    // was typed can't be read, or the new plan has no row on that date. A date of 2040 is thus
    // kept for a plan that still runs then and replaced for one that ends in 2035.
    if (!dateTyped_ || !typed || !RowOfDate(terms, typed->year, typed->month)) {
        Year->setText(QString::number(terms.SyokaiNen));
        Month->setText(QString::number(terms.SyokaiTsuki));
        dateTyped_ = false;
    }
    Describe(Message, {});
    Show();
    if (isVisible())
        Compare();
}

// Called with a text it greys the results, and with an empty one it restores them. The disabled
// colours are copied over the active and inactive ones, so the widgets look disabled but can still
// be read, selected and scrolled. Calling it twice with a text changes nothing more.
void RiseView::SetStale(const QString& cue)
{
    // Greyed as the listing is, as a control that no longer applies.
    for (const auto& [shown, role] : {std::pair<QWidget*, QPalette::ColorRole>{Table, QPalette::Text},
                                     std::pair<QWidget*, QPalette::ColorRole>{Sentence, QPalette::WindowText}}) {
        // A default palette carries no colours of its own, so setting it hands the widget back to
        // those it inherits.
        QPalette palette;
        if (!cue.isEmpty()) {
            palette = shown->palette();
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                palette.setColor(group, role, palette.color(QPalette::Disabled, role));
        }
        shown->setPalette(palette);
    }
    Table->setAccessibleDescription(cue);
}

// compared_ keeps this to once for a plan: going to another tab and back neither repeats the work
// nor loses the table.
void RiseView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Worked out once the view is looked at: a press is not held up by it.
    if (method_ && !compared_)
        Application::RunHandler([this] { Compare(); });
}

// Reads the boxes and starts the work. It does nothing before the first SetPlan. Whatever was
// running is stopped and waited for first, so there is one worker at a time. What can't be read is
// told in Message with the focus on its box, and nothing is started.
void RiseView::Compare()
{
    if (!method_)
        return;
    Stop();
    // Set before the boxes are read, so a refused input counts as done too: showing the view again
    // does not repeat the refusal, and the user presses the button after mending it.
    compared_ = true;
    Describe(Message, {});
    StressInput input;
    // Year first, then month, stopping at the first that is no integer. The accessible name goes
    // before the error so that the message says which box is meant.
    for (auto [box, part] : {std::pair{Year, &input.year}, std::pair{Month, &input.month}}) {
        try {
            *part = ParseInteger(box->text().toStdString());
        } catch (const Error& error) {
            ShowRefusal(Message, box->accessibleName() + QStringLiteral(": ") + Text(error.what()));
            box->setFocus();
            return;
        }
    }
    // The rises as hensai-cli takes them after the date.
    const std::optional<StressInput> read =
        ParseStressValue(DateText({input.year, input.month}) + ":" + Rises->text().remove(QLatin1Char(' ')).toStdString());
    if (!read) {
        ShowRefusal(Message,
                    QStringLiteral("上昇幅は「%1」で区切った利率です").arg(QChar(QLatin1Char(RiseParting()))));
        Rises->setFocus();
        return;
    }
    input.rises = read->rises;
    if (!Fixed->text().trimmed().isEmpty())
        input.fixed = Fixed->text().toStdString();
    // Both are safe to reset because Stop above has waited for the last worker; with one still
    // running, it would miss its stop and spoil the new count.
    stop_ = false;
    rowsDone_ = 0;
    StressWork work;
    // A core left for the window and the press's own work.
    work.threads = std::max(2u, std::thread::hardware_concurrency()) - 1;
    work.stop = &stop_;
    work.rowsDone = &rowsDone_;
    work.paymentSamples = kChartPoints;
    // The work counts rows, and the strip shows schedules. With 360 payments, 720 finished rows
    // read as 2. The floor of 1 keeps the division defined.
    rowsPerSchedule_ = std::max<std::int64_t>(1, terms_.Kaisuu);
    Progress->Start(StressRowsExpected(terms_, input, work.threads) / rowsPerSchedule_, QStringLiteral("件の計算"));
    // The old table goes before the work begins, and Show takes the chart's pointer and the cells
    // away with it. The sentence is written afterwards because Show puts its own there.
    table_.reset();
    Show();
    Describe(Sentence, QStringLiteral("計算しています…"));
    // The plan and the input are copied into the task, so the boxes and members may change while
    // it runs. `work` is copied too, but its two pointers still lead to stop_ and rowsDone_ here.
    work_ = std::async(std::launch::async, [method = *method_, terms = terms_, scenario = scenario_, input, work] {
        return StressTableOf(method, terms, scenario, input, work);
    });
    poll_->start();
}

// Ends the running work, if there is any, and throws its result away. It blocks the window's
// thread until the worker has returned. Callers use it freely, as it does nothing when no work is
// held.
void RiseView::Stop()
{
    if (!work_.valid())
        return;
    stop_ = true;
    work_.wait();
    work_ = {};
    // From here work_ holds nothing, and asking an empty future for its state is undefined, so the
    // timer that does so must not fire again.
    poll_->stop();
    FinishProgress();
    Describe(Sentence, QStringLiteral("中止しました"));
}

void RiseView::FinishProgress()
{
    // 中止 goes with the strip: the keyboard stays in the view, on what
    // starts the work again, rather than falling to the window's first box.
    if (Progress->isAncestorOf(QApplication::focusWidget()))
        CompareButton->setFocus();
    Progress->Finish();
}

// Runs on the window's thread at each tick. The wait of zero seconds only asks whether the work
// has ended, so the window is not held up.
void RiseView::Poll()
{
    Progress->SetDone(rowsDone_.load() / rowsPerSchedule_);
    if (work_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    poll_->stop();
    FinishProgress();
    // Moved out before get, so that work_ is empty even when get throws: Working() then answers
    // no, and a later Stop has nothing to wait for. An exception thrown in the worker comes out of
    // get on this thread.
    auto work = std::move(work_);
    try {
        table_ = work.get();
    } catch (const Error& error) {
        // Refused before any row: said beside what was typed.
        ShowRefusal(Message, Text(error.what()));
    }
    Show();
}

// Rewrites the table, the sentence and the chart from table_ alone, so it can be called after any
// change. The chart comes first, before anything else can paint with an old pointer.
void RiseView::Show()
{
    Chart->SetTable(table_ ? &*table_ : nullptr);
    if (!table_) {
        Table->clear();
        Table->setRowCount(0);
        Table->setColumnCount(0);
        FitTable();
        Describe(Sentence, method_ ? QStringLiteral("比べる を押すと計算します") : QString());
        return;
    }
    // The first line holds the headings, so row i of the table is cells[i + 1]. One more column is
    // added at the right for the comparison in words.
    const std::vector<std::vector<std::string>> cells = StressCells(*table_, CurrentSeparators());
    QStringList headings;
    for (const std::string& heading : cells.front())
        headings << Text(heading);
    headings << QStringLiteral("比べて");
    Table->clear();
    Table->setColumnCount(static_cast<int>(headings.size()));
    Table->setHorizontalHeaderLabels(headings);
    Table->setRowCount(static_cast<int>(table_->rows.size()));
    for (std::size_t i = 0; i < table_->rows.size(); ++i) {
        const std::vector<std::string>& line = cells[i + 1];
        const auto put = [&](int column, const QString& text, bool number) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (i == 0) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            Table->setItem(static_cast<int>(i), column, item);
        };
        // A full line holds figures and is set to the right. A line of two cells has a text in its
        // second one, which is set to the left.
        for (std::size_t c = 0; c < line.size(); ++c)
            put(static_cast<int>(c), Text(line[c]), line.size() > 2 || c == 0);
        // That text takes the columns between the name and the words at the right. With seven
        // headings it starts at column 1 and spans five, leaving column 6 free for the next put.
        if (line.size() == 2)
            Table->setSpan(static_cast<int>(i), 1, 1, static_cast<int>(headings.size()) - 2);
        put(static_cast<int>(headings.size()) - 1, Text(TotalRiseInWords(*table_, i, CurrentSeparators())), false);
    }
    Table->resizeColumnsToContents();
    // After the columns and rows are filled, since the height is summed from the rows as they
    // stand.
    FitTable();
    QStringList said = {Text(StressHeading(*table_))};
    // The break-even is there for some tables and not for others; the heading is said either way.
    // An empty total is left out so that the sentence does not end in a blank line.
    if (table_->breakEven) {
        said << Text(BreakEvenSentence(*table_, CurrentSeparators()));
        if (const std::string total = BreakEvenTotal(*table_, CurrentSeparators()); !total.empty())
            said << Text(total);
    }
    Describe(Sentence, said.join(QStringLiteral("\n")));
}

// Adds up the header, the rows, the frame and a horizontal bar. The bar's height is counted even
// while it is hidden, so the last row isn't covered when it appears. An empty table keeps 40
// pixels.
void RiseView::FitTable()
{
    // Every row shown, the table as tall as they are: the view scrolls instead.
    int height = Table->horizontalHeader()->isHidden() ? 0 : Table->horizontalHeader()->sizeHint().height();
    for (int row = 0; row < Table->rowCount(); ++row)
        height += Table->rowHeight(row);
    height += 2 * Table->frameWidth() + (Table->horizontalScrollBar()->sizeHint().height());
    Table->setFixedHeight(std::max(height, 40));
    Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Empty when there is no result. The blank lines that the splitting leaves at the end are removed;
// those inside the text stay.
QStringList RiseView::Lines() const
{
    if (!table_)
        return {};
    QStringList lines = Text(StressText(*table_, ListingFormat::TextUtf8, CurrentSeparators())).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace hensai
