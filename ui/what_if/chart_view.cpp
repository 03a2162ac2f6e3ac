/*
 * Draws the loan's balance over its payments and, below it, what was paid in the years as stacked
 * bars. SetListings and Refresh lead to TakeSamples, which copies a limited number of points from
 * the listings into members. Draw then paints from those samples, so repainting does not walk the
 * listings, which may still be growing. The same Draw serves the window through paintEvent and
 * saved pictures through SaveImage, which adds a title. Refresh has to be called while a listing
 * is being computed, or the picture stays at the rows last sampled.
 */
#include "ui/what_if/chart_view.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>

#include "save/listing_file.h"
#include "ui/application.h"
#include "ui/what_if/amount_text.h"

namespace hensai {

namespace {

// How often samples are taken again while the rows grow.
constexpr qint64 kResampleMs = 250;
// The size of a saved chart.
constexpr QSize kImageSize(800, 500);

// The first plan colour below has the same value; the solid line here and the dotted lines of
// plans tell them apart.
const QColor kShownColour(0x1f, 0x5f, 0xa8);
const QColor kPlainColour(0x8a, 0x8a, 0x8a);
const QColor kInterestColour(0xe0, 0x7b, 0x28);
const QColor kPrincipalColour(0x3a, 0x8f, 0x6c);
const QColor kPrepaidColour(0x9b, 0x6f, 0xc4);
const QColor kDeductionColour(0x1f, 0x9e, 0x9e);
// 比較's plans, in the order of 案 A to D.
const QColor kPlanColours[] = {QColor(0x1f, 0x5f, 0xa8), QColor(0xd0, 0x6a, 0x1a), QColor(0x2e, 0x8b, 0x57),
                               QColor(0x8e, 0x44, 0xad)};
const QColor kUnpaidColour(0xc0, 0x20, 0x30);
const QColor kAgeColour(0x6a, 0x3d, 0x9a);  // the borrower's 60th and 65th birthdays

// A round step for an axis of `range` with about `ticks` marks.
double NiceStep(double range, int ticks)
{
    // Written as a negation so that NaN also ends here. The result is positive, which the loops
    // adding it depend on.
    if (!(range > 0))
        return 1;
    // For a range of 35,000,000 and 4 ticks, rough is 8,750,000 and the magnitude 1,000,000.
    // Factors 1, 2 and 5 fall short, so the step is 10,000,000.
    const double rough = range / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * magnitude >= rough)
            return factor * magnitude;
    }
    // Reached when rounding in the logarithm or the power leaves even ten magnitudes just under
    // rough.
    return 10 * magnitude;
}

// Amounts of a million yen and more are read in 万円, as Japanese tables do.
bool InManYen(double top) { return top >= 1e6; }

// Draws horizontal grid lines and their amounts for 0 .. top in `plot`.
void DrawAmountAxis(QPainter& painter, const QRectF& plot, double top)
{
    const double step = NiceStep(top, 4);
    // The title above the plot names the unit by calling InManYen itself, so it must be given the
    // same top as this axis. With 35,000,000 the marks read 0, 1,000, 2,000 and 3,000.
    const double unit = InManYen(top) ? 10000 : 1;
    // The small excess keeps the line at the top when repeated addition ends slightly above it. A
    // top of 0 gives the zero line alone.
    for (double value = 0; value <= top * 1.0001 && step > 0; value += step) {
        const qreal y = plot.bottom() - plot.height() * (top > 0 ? value / top : 0);
        painter.setPen(QColor(0xdd, 0xdd, 0xdd));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         AmountText(value / unit));
    }
}

// Marks along the bottom of `plot` for first .. last, with the ends and
// round values between them labelled, grouped as amounts are ("462,721,024 回").
void DrawTicks(QPainter& painter, const QRectF& plot, std::int64_t first, std::int64_t last, const QString& unit)
{
    const auto label = [&](std::int64_t value) { return AmountText(static_cast<double>(value)) + unit; };
    const auto xOf = [&](std::int64_t value) {
        // A single value would divide by zero, so it stands at the left end.
        return last > first ? plot.left() + plot.width() * static_cast<double>(value - first) / (last - first)
                            : plot.left();
    };
    const QFontMetricsF metrics(painter.font());
    const qreal y = plot.bottom() + 2;
    painter.setPen(Qt::black);
    painter.drawText(QRectF(plot.left(), y, plot.width(), 16), Qt::AlignLeft, label(first));
    const QString lastLabel = label(last);
    if (last != first)
        painter.drawText(QRectF(plot.left(), y, plot.width(), 16), Qt::AlignRight, lastLabel);
    // The end labels are drawn first and keep their places; labels between them must stay 8 pixels
    // clear.
    const qreal leftEnd = plot.left() + metrics.horizontalAdvance(label(first)) + 8;
    const qreal rightEnd = plot.right() - metrics.horizontalAdvance(lastLabel) - 8;
    // At least 1, because a fractional step would become 0 as an integer and the next line divides
    // by it. For 0 to 420 the rough step of 84 becomes 100.
    const auto step = static_cast<std::int64_t>(std::max(1.0, NiceStep(static_cast<double>(last - first), 5)));
    // Starts at the first multiple above `first`, whose own label is already drawn: 100 for the
    // range 0 to 420.
    for (std::int64_t value = (first / step + 1) * step; value < last; value += step) {
        const qreal x = xOf(value);
        const QString text = label(value);
        const qreal half = metrics.horizontalAdvance(text) / 2;
        // The mark is drawn before the test for room, so a value whose label is left out still has
        // its mark.
        painter.setPen(QColor(0x99, 0x99, 0x99));
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
        if (x - half < leftEnd || x + half > rightEnd)
            continue;
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - half - 1, y, 2 * half + 2, 16), Qt::AlignHCenter, text);
    }
}

// A key of a legend: a line of the pen's style, or a filled box (Qt::NoPen).
struct LegendKey {
    QColor colour;
    Qt::PenStyle style;
    QString text;
};

// How far apart a legend's lines are.
constexpr qreal kLegendLine = 16;

qreal KeyWidth(const LegendKey& key, const QFontMetricsF& metrics)
{
    return (key.style == Qt::NoPen ? 14 : 22) + metrics.horizontalAdvance(key.text) + 10;
}

// A legend's keys in lines, right-aligned to `right`: the first on its
// title's line after the title, which starts at `left`; those that do not
// fit there on lines under it, each within the chart's width. The first
// line is empty when no key fits beside the title.
std::vector<std::vector<LegendKey>> LegendLines(const std::vector<LegendKey>& keys, const QFontMetricsF& metrics,
                                                qreal left, qreal title, qreal right)
{
    std::vector<std::vector<LegendKey>> lines(1);
    // The first line loses the title's width and a gap of 12. With left 8, title 60 and right 400
    // there is room for 320: two keys of 150 fit, and a third opens a line with room for 392.
    qreal room = right - left - title - 12;
    qreal used = 0;
    for (const LegendKey& key : keys) {
        const qreal width = KeyWidth(key, metrics);
        if (used + width > room && !(lines.size() > 1 && lines.back().empty())) {
            lines.emplace_back();
            room = right - left;
            used = 0;
        }
        // A key that has just opened a line is added without a second test, so one wider than the
        // chart still gets a line to itself.
        lines.back().push_back(key);
        used += width;
    }
    return lines;
}

void DrawLegend(QPainter& painter, const std::vector<std::vector<LegendKey>>& lines, qreal right, qreal top)
{
    const QFontMetricsF metrics(painter.font());
    for (const std::vector<LegendKey>& line : lines) {
        qreal x = right;
        // Widths are summed first to find the start, so that the keys can be drawn left to right
        // and still end at `right`.
        for (const LegendKey& key : line)
            x -= KeyWidth(key, metrics);
        for (const LegendKey& key : line) {
            if (key.style == Qt::NoPen) {
                painter.fillRect(QRectF(x, top + 4, 10, 10), key.colour);
                painter.setPen(Qt::black);
                painter.drawText(QPointF(x + 14, top + 13), key.text);
            } else {
                painter.setPen(QPen(key.colour, 2, key.style));
                painter.drawLine(QPointF(x, top + 9), QPointF(x + 18, top + 9));
                painter.setPen(Qt::black);
                painter.drawText(QPointF(x + 22, top + 13), key.text);
            }
            x += KeyWidth(key, metrics);
        }
        // Moves down after an empty first line too, which keeps the following keys below the
        // title.
        top += kLegendLine;
    }
}

QString MethodName(const ScheduleStepper& stepper)
{
    return MethodOf(stepper) == RepaymentMethod::LevelPayment ? QStringLiteral("元利均等返済")
                                                               : QStringLiteral("元金均等返済");
}

// Whether `curve` runs through `box`.
bool Crosses(const QPolygonF& curve, const QRectF& box)
{
    const QLineF edges[] = {{box.topLeft(), box.topRight()},
                            {box.topRight(), box.bottomRight()},
                            {box.bottomRight(), box.bottomLeft()},
                            {box.bottomLeft(), box.topLeft()}};
    for (qsizetype i = 0; i < curve.size(); ++i) {
        // A point inside settles it without testing edges, and covers a segment lying wholly
        // within the box.
        if (box.contains(curve[i]))
            return true;
        if (i == 0)
            continue;
        // Catches a segment that passes through the box with both ends outside. A bounded
        // intersection lies on both segments; one on their extensions does not count.
        const QLineF segment(curve[i - 1], curve[i]);
        for (const QLineF& edge : edges)
            if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection)
                return true;
    }
    return false;
}

}  // namespace

// Gives one rectangle for each line, in the order given. `lines` must ascend, since neighbours are
// taken as the next lines on either side, and `widths` must have an entry for each. A rectangle
// narrower than the width asked for means the text has to be shortened, and a width of 0 means
// there is no place for it.
std::vector<QRectF> PlaceMarkLabels(const QRectF& plot, const std::vector<qreal>& lines,
                                    const std::vector<qreal>& widths, qreal height,
                                    const std::vector<QPolygonF>& curves)
{
    // Between a label and a line, or two labels side by side.
    constexpr qreal gap = 3;
    const std::size_t count = lines.size();
    // The room beside a line for its label, to the next line or the plot's edge.
    const auto room = [&](std::size_t i, bool right) {
        // The neighbouring line is the limit, or the plot's edge at the ends. Lines at 100 and 180
        // leave 80 less two gaps of 3, that is 74.
        const qreal edge = right ? (i + 1 < count ? lines[i + 1] : plot.right()) : (i > 0 ? lines[i - 1] : plot.left());
        return std::max<qreal>(0, std::abs(edge - lines[i]) - 2 * gap);
    };
    std::vector<QRectF> places;
    for (std::size_t i = 0; i < count; ++i) {
        // The first of several reads leftwards, away from the rest; a lone line's label follows it.
        bool right = count == 1 || i > 0;
        // Changes sides when the label does not fit and the other side either holds it or is at
        // least roomier. With the plot starting at 86 and a line at 100, the left has room for 8,
        // so a label of 70 moves to the right.
        if (widths[i] > room(i, right) && (widths[i] <= room(i, !right) || room(i, !right) > room(i, right)))
            right = !right;
        const qreal width = std::min(widths[i], room(i, right));
        QRectF place(right ? lines[i] + gap : lines[i] - gap - width, plot.top(), width, height);
        // Two labels can share the space between their lines when the first turned right and the
        // second left. The later one then goes a row lower.
        if (!places.empty() && places.back().adjusted(-gap, 0, gap, 0).intersects(place))
            place.moveTop(places.back().bottom());
        places.push_back(place);
    }
    // Along the bottom instead where fewer labels are crossed by a curve there.
    const auto crossed = [&](const std::vector<QRectF>& at) {
        return std::count_if(at.begin(), at.end(), [&](const QRectF& place) {
            return place.width() > 0 && std::any_of(curves.begin(), curves.end(), [&](const QPolygonF& curve) {
                       return Crosses(curve, place);
                   });
        });
    };
    if (const auto atTop = crossed(places); atTop > 0) {
        std::vector<QRectF> lowered = places;
        // Mirrors the rows: the top row lands on the bottom edge, and a label stacked 16 lower
        // ends up 16 above it.
        for (QRectF& place : lowered)
            place.moveBottom(plot.bottom() - (place.top() - plot.top()));
        // A tie keeps the labels at the top.
        if (crossed(lowered) < atTop)
            places = std::move(lowered);
    }
    // In a plot too low for a second row the label is given up, since it would otherwise be drawn
    // over what lies outside the plot.
    for (QRectF& place : places)
        if (place.top() < plot.top() || place.bottom() > plot.bottom())
            place.setWidth(0);
    return places;
}

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("グラフ"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(120);
}

// Replaces both listings and drops the samples of the old ones, so an old curve cannot appear
// under the new title. Either listing may be null.
void ChartView::SetListings(std::shared_ptr<const ComputedListing> shown,
                            std::shared_ptr<const ComputedListing> plain)
{
    shownListing_ = std::move(shown);
    plainListing_ = std::move(plain);
    yearly_ = shownListing_ ? std::make_unique<YearlyLines>(shownListing_) : nullptr;
    // No row count equals -1, so the next Refresh sees a change even for a listing that has no
    // rows yet.
    sampledRows_ = sampledPlainRows_ = -1;
    shown_.clear();
    plain_.clear();
    years_.clear();
    // Sampled once shown: a press is not held up by a chart out of sight.
    if (isVisible())
        TakeSamples();
    else
        update();
}

// Plans bring points already sampled, so a repaint is enough and TakeSamples is not involved.
void ChartView::SetPlans(std::vector<PlanBalance> plans)
{
    plans_ = std::move(plans);
    update();
}

// A missing listing counts as finished; otherwise a chart without a plain listing would stay in
// the unfinished state.
bool ChartView::ListingsFinished() const
{
    return (!shownListing_ || shownListing_->Finished()) && (!plainListing_ || plainListing_->Finished());
}

void ChartView::Refresh()
{
    const std::int64_t rows = shownListing_ ? shownListing_->RowsDone() : 0;
    const std::int64_t plainRows = plainListing_ ? plainListing_->RowsDone() : 0;
    const bool finished = ListingsFinished();
    // Finishing is compared as well as the counts, because the birthdays and the last state may
    // arrive without a further row.
    if (rows == sampledRows_ && plainRows == sampledPlainRows_ && finished == sampledFinished_)
        return;
    // A skipped call leaves the sampled counts as they were, so a later one still sees the
    // difference. Finished listings pass at once, so the complete curve does not wait for the
    // interval.
    if (!finished && sinceSamples_.isValid() && sinceSamples_.elapsed() < kResampleMs)
        return;
    TakeSamples();
}

// Rebuilds everything Draw takes from the listings in one go, so curves, bars and birthday marks
// belong to about the same moment.
void ChartView::TakeSamples()
{
    sinceSamples_.start();
    // Read before the row counts: if a listing finishes in between, the next Refresh finds this
    // flag out of date and samples again.
    sampledFinished_ = ListingsFinished();
    sampledRows_ = shownListing_ ? shownListing_->RowsDone() : 0;
    sampledPlainRows_ = plainListing_ ? plainListing_->RowsDone() : 0;
    shown_ = shownListing_ && sampledRows_ > 0 ? SampleBalance(*shownListing_, kBalanceSamples)
                                                : std::vector<BalancePoint>{};
    plain_ = plainListing_ && sampledPlainRows_ > 0 ? SampleBalance(*plainListing_, kBalanceSamples)
                                                     : std::vector<BalancePoint>{};
    years_ = yearly_ ? SampleYears(*yearly_, kYearSamples) : std::vector<YearRecord>{};
    // The birthdays within the loan, once it is complete.
    ageMarks_.clear();
    if (const auto ages = shownListing_ ? shownListing_->Ages() : std::nullopt) {
        for (const BalanceAtAge* at : {&ages->at60, &ages->at65})
            if (at->balance && at->afterRow < sampledRows_)
                ageMarks_.push_back({at->afterRow, QStringLiteral("%1 歳 (%2 年)").arg(at->age).arg(at->year),
                                     QStringLiteral("%1 歳").arg(at->age)});
    }
    // One line of yearly_ is not counted as a year. With fewer samples than years the bars are a
    // selection, which changes their title and the labelling under them.
    allYears_ = !yearly_ || static_cast<std::int64_t>(years_.size()) == yearly_->LineCount() - 1;
    // A screen reader cannot read the drawing, so the description gives its first and last points
    // in words.
    setAccessibleDescription(
        shown_.empty() ? QString()
                       : QStringLiteral("残高 %1 円から %2 回で %3 円まで")
                             .arg(AmountText(shown_.front().balance))
                             .arg(shown_.back().row)
                             .arg(AmountText(shown_.back().balance)));
    update();
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
}

QString ChartView::Title() const
{
    if (!shownListing_)
        return {};
    const LoanTerms& terms = TermsOf(shownListing_->Stepper());
    // The first call fills %1 to %5 with strings, the next two the year and the month. The rate is
    // held as a fraction, and twelve digits hide what multiplying adds: 0.07 times 100 is
    // 7.000000000000001 as a double but prints as 7.
    QString title = QStringLiteral("%1: 借入金額 %2 円, 年 %3 %, %4 回 (%5), 初回返済 %6/%7")
                        .arg(MethodName(shownListing_->Stepper()), AmountText(terms.Gankin),
                             QString::number(terms.Riritsu * 100, 'g', 12), QString::number(terms.Kaisuu),
                             terms.KubunKaisuu == 2 ? QStringLiteral("年２回") : QStringLiteral("毎月"))
                        .arg(terms.SyokaiNen)
                        .arg(terms.SyokaiTsuki);
    // The stepper is a variant of the repayment methods, so the count is asked of whichever one it
    // holds.
    const std::size_t events = std::visit([](const auto& method) { return method.Events().size(); },
                                          shownListing_->Stepper());
    if (events > 0)
        title += QStringLiteral(", 繰上返済・金利変更 %1 件").arg(events);
    return title;
}

QString ChartView::Unfinished() const
{
    if (!shownListing_)
        return {};
    // Uses the sampled count and not the listing's present one, because the samples are what the
    // picture shows.
    const QString rows = QStringLiteral("1〜%1 回目").arg(AmountText(static_cast<double>(sampledRows_)));
    switch (shownListing_->GetOutcome()) {
    case ComputedListing::Outcome::Running:
        return QStringLiteral("計算中の %1 のグラフ").arg(rows);
    case ComputedListing::Outcome::Stopped:
        return QStringLiteral("中止した計算の %1 のグラフ").arg(rows);
    case ComputedListing::Outcome::Failed:
        return QStringLiteral("エラーで終わった計算の %1 のグラフ").arg(rows);
    case ComputedListing::Outcome::Completed:
        break;
    }
    return {};
}

// Lays out and paints the chart inside `whole` without changing the view, so the window and a
// saved picture can share it. The legends are measured first, since their extra lines move the
// plots down; then come the curves with the birthday marks, and last the bars with their years.
// The sizes are fixed pixels except where the plots divide the height.
void ChartView::Draw(QPainter& painter, const QRectF& whole, bool titled) const
{
    painter.fillRect(whole, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Must come before the layout below: without samples there is nothing to scale, and the
    // birthday marks may still be those of an earlier listing.
    if (shown_.empty()) {
        painter.drawText(whole, Qt::AlignCenter, QStringLiteral("元利均等返済か元金均等返済を押すと、ここにグラフが出ます"));
        return;
    }
    QRectF area = whole;
    if (titled) {
        // A saved chart says what it is of, and when it is of unfinished work.
        QFont bold = font;
        bold.setPixelSize(13);
        bold.setBold(true);
        // Smaller where the terms are long, never cut.
        const qreal width = QFontMetricsF(bold).horizontalAdvance(Title());
        // A title 1,000 pixels wide in a picture of 800 has 784 available, so 13 becomes 10 after
        // truncation.
        if (width > whole.width() - 16)
            bold.setPixelSize(std::max(6, static_cast<int>(13 * (whole.width() - 16) / width)));
        painter.setFont(bold);
        painter.drawText(QRectF(whole.left() + 8, whole.top() + 6, whole.width() - 16, 18), Qt::AlignLeft, Title());
        painter.setFont(font);
        const QString unfinished = Unfinished();
        if (!unfinished.isEmpty()) {
            painter.setPen(QColor(0xb0, 0x00, 0x20));
            painter.drawText(QRectF(whole.left() + 8, whole.top() + 24, whole.width() - 16, 16), Qt::AlignLeft,
                             unfinished);
            painter.setPen(Qt::black);
        }
        // The second line's place is kept even when the work is complete, so the plots have the
        // same size either way.
        area.setTop(whole.top() + 44);
    }

    // Room for the amounts, which DrawAmountAxis writes to the left of the plot.
    const qreal left = area.left() + 86;
    const qreal right = area.right() - 12;
    const QFontMetricsF metrics(painter.font());

    double topBalance = 0;
    // Starts at 1 because the curves and marks divide by it.
    std::int64_t lastRow = 1;
    std::vector<const std::vector<BalancePoint>*> drawn = {&shown_, &plain_};
    for (const PlanBalance& plan : plans_)
        drawn.push_back(&plan.points);
    // One scale for all the curves, or their heights could not be compared. Unpaid interest is
    // included because it is drawn on this axis too.
    for (const auto* points : drawn) {
        for (const BalancePoint& point : *points) {
            topBalance = std::max({topBalance, point.balance, point.unpaid});
            lastRow = std::max(lastRow, point.row);
        }
    }
    // Under the 5-year rules, the unpaid interest on the same scale, once there is any.
    const bool withUnpaid = std::any_of(shown_.begin(), shown_.end(), [](const BalancePoint& p) { return p.unpaid > 0; });
    std::vector<LegendKey> balanceKeys = {{kShownColour, Qt::SolidLine, QStringLiteral("残高")}};
    // The colours repeat from a fifth plan on. The loop that draws the plans takes them by the
    // same index, which keeps key and curve together.
    for (std::size_t i = 0; i < plans_.size(); ++i)
        balanceKeys.push_back({kPlanColours[i % std::size(kPlanColours)], Qt::DotLine, plans_[i].name});
    if (withUnpaid)
        balanceKeys.push_back({kUnpaidColour, Qt::SolidLine, QStringLiteral("未払利息")});
    if (!plain_.empty())
        balanceKeys.push_back({kPlainColour, Qt::DashLine, QStringLiteral("繰上返済・金利変更なし")});
    const QString balanceTitle = InManYen(topBalance) ? QStringLiteral("残高 (万円)") : QStringLiteral("残高 (円)");
    const auto balanceLegend = LegendLines(balanceKeys, metrics, area.left() + 8, metrics.horizontalAdvance(balanceTitle), right);

    // What each year paid, as 年別 adds it up: its interest, its principal
    // and its prepayments, stacked; with 住宅ローン控除, each year's beside its interest.
    double topYear = 0;
    // Stays empty without a deduction; otherwise it has one entry for each of years_, in the same
    // order, as the bars look it up by the year's index.
    std::vector<double> deductions;
    for (const YearRecord& year : years_) {
        topYear = std::max(topYear, year.interest + year.principal + year.prepaid);
        if (yearly_ && shownListing_->Deduction()) {
            const auto deduction = yearly_->DeductionOf(year);
            // A year without a deduction still adds a 0, or the later entries would move to the
            // wrong years.
            deductions.push_back(deduction ? static_cast<double>(deduction->amount) : 0);
            topYear = std::max(topYear, deductions.back());
        }
    }
    const QString unit = InManYen(topYear) ? QStringLiteral("万円") : QStringLiteral("円");
    const QString barsTitle = allYears_ ? QStringLiteral("年ごとの返済額 (%1)").arg(unit)
                                        : QStringLiteral("年ごとの返済額 (%1、%2 年を抜き出し)").arg(unit).arg(years_.size());
    std::vector<LegendKey> barKeys = {{kInterestColour, Qt::NoPen, QStringLiteral("利息")},
                                      {kPrincipalColour, Qt::NoPen, QStringLiteral("元金")},
                                      {kPrepaidColour, Qt::NoPen, QStringLiteral("繰上返済")}};
    if (!deductions.empty())
        barKeys.push_back({kDeductionColour, Qt::NoPen, QStringLiteral("控除見込み")});
    const auto barsLegend = LegendLines(barKeys, metrics, area.left() + 8, metrics.horizontalAdvance(barsTitle), right);

    // Each title on its line with its legend's first keys; more keys on lines under it.
    const qreal balanceTop = area.top() + 24 + kLegendLine * static_cast<qreal>(balanceLegend.size() - 1);
    // The balance takes the upper 58 percent. In a saved picture of 800 by 500 the area starts at
    // 44 and is 456 high, so this is about 308.
    const qreal balanceBottom = area.top() + area.height() * 0.58;
    // The 40 pixels hold the tick labels, which end 18 below the balance plot, and the bars'
    // title, which starts 22 above its own.
    const qreal barsTop = balanceBottom + 40 + kLegendLine * static_cast<qreal>(barsLegend.size() - 1);
    const qreal barsBottom = area.bottom() - 22;

    // The balance over the rows.
    const QRectF balancePlot(QPointF(left, balanceTop), QPointF(right, balanceBottom));
    painter.drawText(QRectF(area.left() + 8, area.top() + 4, area.width() - 16, 18), Qt::AlignLeft, balanceTitle);
    DrawAmountAxis(painter, balancePlot, topBalance);
    // Each curve as drawn, for the birthdays' labels to keep clear of.
    std::vector<QPolygonF> curves;
    const auto drawCurve = [&](const std::vector<BalancePoint>& points, const QPen& pen) {
        QPolygonF curve;
        for (const BalancePoint& point : points)
            curve << QPointF(balancePlot.left() + balancePlot.width() * static_cast<double>(point.row) / lastRow,
                             balancePlot.bottom() -
                                 balancePlot.height() * (topBalance > 0 ? point.balance / topBalance : 0));
        QPainterPath line;
        line.addPolygon(curve);
        painter.setPen(pen);
        painter.drawPath(line);
        curves.push_back(std::move(curve));
    };
    // Drawn from the least to the most important: later curves cover earlier ones, so the shown
    // balance lies over the plain one and the plans.
    if (!plain_.empty())
        drawCurve(plain_, QPen(kPlainColour, 1.5, Qt::DashLine));
    for (std::size_t i = 0; i < plans_.size(); ++i)
        drawCurve(plans_[i].points, QPen(kPlanColours[i % std::size(kPlanColours)], 1.2, Qt::DotLine));
    drawCurve(shown_, QPen(kShownColour, 2));
    if (withUnpaid) {
        // A copy with the unpaid interest in place of the balance lets drawCurve serve for it,
        // with the same scale and the same record for the labels.
        std::vector<BalancePoint> unpaid = shown_;
        for (BalancePoint& point : unpaid)
            point.balance = point.unpaid;
        drawCurve(unpaid, QPen(kUnpaidColour, 1.5));
    }
    // The months the borrower turns 60 and 65, between the rows around them.
    std::vector<qreal> markLines;
    std::vector<qreal> labelWidths;
    for (const AgeMark& mark : ageMarks_) {
        // Half a row further puts the line between two payments: after row 120 of 420 it stands at
        // 120.5 / 420, about 29 percent of the width.
        markLines.push_back(balancePlot.left() +
                            balancePlot.width() * (static_cast<double>(mark.afterRow) + 0.5) / lastRow);
        labelWidths.push_back(metrics.horizontalAdvance(mark.text) + 2);
    }
    // Called after the curves are drawn, because `curves` is filled by drawCurve.
    const std::vector<QRectF> labels = PlaceMarkLabels(balancePlot, markLines, labelWidths, 16, curves);
    for (std::size_t i = 0; i < ageMarks_.size(); ++i) {
        painter.setPen(QPen(kAgeColour, 1, Qt::DashDotLine));
        painter.drawLine(QPointF(markLines[i], balancePlot.top()), QPointF(markLines[i], balancePlot.bottom()));
        const AgeMark& mark = ageMarks_[i];
        // The full text needs the whole width asked for. In less, the age alone is used and
        // shortened if need be; the 2 taken off is the slack added when the width was measured.
        const QString text = labels[i].width() >= labelWidths[i]
                                 ? mark.text
                                 : metrics.elidedText(mark.age, Qt::ElideRight, labels[i].width() - 2);
        if (text.isEmpty())
            continue;
        painter.setPen(kAgeColour);
        // Aligned towards its line, so that a label between two lines shows which one it belongs
        // to.
        painter.drawText(labels[i], (markLines[i] < labels[i].left() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop,
                         text);
    }
    painter.setPen(Qt::black);
    DrawTicks(painter, balancePlot, 0, lastRow, QStringLiteral(" 回"));
    DrawLegend(painter, balanceLegend, right, area.top() + 4);

    const QRectF barsPlot(QPointF(left, barsTop), QPointF(right, barsBottom));
    // Takes back the extra legend lines that were added to barsTop, so the title stays at the same
    // distance under the balance plot.
    const qreal barsTitleTop = barsTop - 22 - kLegendLine * static_cast<qreal>(barsLegend.size() - 1);
    painter.drawText(QRectF(area.left() + 8, barsTitleTop, area.width() - 16, 18), Qt::AlignLeft, barsTitle);
    DrawLegend(painter, barsLegend, right, barsTitleTop);
    DrawAmountAxis(painter, barsPlot, topYear);
    // The axis and title are already drawn and remain. Going on would divide by the number of
    // years or by topYear.
    if (years_.empty() || !(topYear > 0))
        return;
    const qreal slot = barsPlot.width() / static_cast<qreal>(years_.size());
    // Thirty-five years in a plot of 702 pixels have slots of about 20, so bars of 14. With
    // deductions the main bar is half the slot, and the deduction fills the quarter to its right.
    const qreal width = std::max<qreal>(1, slot * (deductions.empty() ? 0.7 : 0.5));
    for (std::size_t i = 0; i < years_.size(); ++i) {
        const YearRecord& year = years_[i];
        const qreal x = barsPlot.left() + slot * static_cast<qreal>(i) + (slot - width) / 2;
        const qreal principal = barsPlot.height() * year.principal / topYear;
        const qreal interest = barsPlot.height() * year.interest / topYear;
        const qreal prepaid = barsPlot.height() * year.prepaid / topYear;
        // Stacked from the bottom as principal, interest and prepayments, which is why topYear was
        // taken from the sum of the three.
        painter.fillRect(QRectF(x, barsPlot.bottom() - principal, width, principal), kPrincipalColour);
        painter.fillRect(QRectF(x, barsPlot.bottom() - principal - interest, width, interest), kInterestColour);
        painter.fillRect(QRectF(x, barsPlot.bottom() - principal - interest - prepaid, width, prepaid), kPrepaidColour);
        if (!deductions.empty()) {
            const qreal deduction = barsPlot.height() * deductions[i] / topYear;
            painter.fillRect(QRectF(x + width, barsPlot.bottom() - deduction, std::max<qreal>(1, width * 0.5), deduction),
                             kDeductionColour);
        }
    }
    // The years under the bars, at the middle of theirs: every year where
    // there is room; else every round year, and the first and the last
    // where they leave the round ones room. No round year is left out.
    const QString yearUnit = QStringLiteral(" 年");
    const auto yearLabel = [&](std::int64_t year) { return QString::number(year) + yearUnit; };
    painter.setPen(Qt::black);
    const std::int64_t firstYear = years_.front().year;
    const std::int64_t lastYear = years_.back().year;
    const auto centre = [&](std::size_t index) { return barsPlot.left() + slot * (static_cast<qreal>(index) + 0.5); };
    // Keeps the label between the plot's sides and returns the stretch it covers, which the first
    // and last years are tested against below.
    const auto draw = [&](qreal x, const QString& text) {
        const qreal half = metrics.horizontalAdvance(text) / 2;
        const qreal at = std::clamp(x - half, left, right - 2 * half);
        painter.drawText(QRectF(at - 1, barsBottom + 2, 2 * half + 2, 16), Qt::AlignHCenter, text);
        return std::pair{at, at + 2 * half};
    };
    const qreal widest = std::max(metrics.horizontalAdvance(yearLabel(firstYear)), metrics.horizontalAdvance(yearLabel(lastYear)));
    // Needs the samples to hold every year, and 6 pixels between neighbouring labels at the wider
    // of the two end years.
    if (allYears_ && slot >= widest + 6) {
        for (std::size_t i = 0; i < years_.size(); ++i)
            draw(centre(i), yearLabel(years_[i].year));
        return;
    }
    // Measured between the middles of the first and last bars, so both end years are labelled
    // under their own bars.
    const qreal span = years_.size() > 1 ? centre(years_.size() - 1) - centre(0) : 0;
    const auto xOf = [&](std::int64_t year) {
        return lastYear == firstYear ? centre(0)
                                     : centre(0) + span * static_cast<double>(year - firstYear) / (lastYear - firstYear);
    };
    // The round years need room for their labels between them.
    auto yearStep = static_cast<std::int64_t>(std::max(1.0, NiceStep(static_cast<double>(lastYear - firstYear), 5)));
    // Asking for one tick over one and a half steps gives the next round step: 1 becomes 2, 2
    // becomes 5, 5 becomes 10. It ends when the labels have room or the step covers the whole
    // range.
    while (yearStep < lastYear - firstYear && xOf(firstYear + yearStep) - xOf(firstYear) < widest + 8)
        yearStep = static_cast<std::int64_t>(NiceStep(static_cast<double>(yearStep) * 1.5, 1));
    std::vector<std::pair<qreal, qreal>> taken;
    // Starts at the first multiple not before firstYear. For 2025 to 2059 the step is 10 if the
    // labels have room, giving 2030, 2040 and 2050; a first year of 2030 would itself be the
    // start.
    for (std::int64_t year = (firstYear / yearStep + (firstYear % yearStep == 0 ? 0 : 1)) * yearStep; year <= lastYear;
         year += yearStep)
        taken.push_back(draw(xOf(year), yearLabel(year)));
    for (const std::int64_t year : {firstYear, lastYear}) {
        const QString text = yearLabel(year);
        const qreal half = metrics.horizontalAdvance(text) / 2;
        // The same placement as in `draw`, so that the test is made where the label would really
        // go.
        const qreal at = std::clamp(xOf(year) - half, left, right - 2 * half);
        // Also stops repeats: an end year that is round already has its label in `taken`, and so
        // does the second pass when both ends are the same year.
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const std::pair<qreal, qreal>& label) {
            return at < label.second + 6 && at + 2 * half > label.first - 6;
        });
        if (free)
            taken.push_back(draw(xOf(year), text));
    }
}

// Draws the picture into memory first and hands it to the file writer afterwards, so drawing is
// over before the file is touched. The suffix decides the format: svg in any case gives SVG, and
// everything else, no suffix included, gives PNG.
void ChartView::SaveImage(const QString& path) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(kImageSize);
        svg.setViewBox(QRect(QPoint(), kImageSize));
        svg.setTitle(QStringLiteral("グラフ"));
        svg.setDescription(Title());
        // Declared after the generator, so it is destroyed first and ends its painting before the
        // generator goes; the buffer is complete by the time it is written.
        QPainter painter(&svg);
        Draw(painter, QRectF(QPointF(), kImageSize), true);
    } else {
        QImage image(kImageSize, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is labelled and saved.
            QPainter painter(&image);
            Draw(painter, QRectF(QPointF(), kImageSize), true);
        }
        image.setText(QStringLiteral("Title"), Title());
        image.save(&buffer, "PNG");
    }
    bool given = false;
    // The callback gives the whole picture on its first call and an empty view afterwards. The
    // view points into `bytes`, which outlives the call.
    WriteListingFile(QFile::encodeName(path).toStdString(), [&]() -> std::string_view {
        if (std::exchange(given, true))
            return {};
        return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
    });
}

void ChartView::SaveWithDialog()
{
    QFileDialog dialog(window(), QStringLiteral("グラフを保存"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = {QStringLiteral("PNG 画像 (*.png)"), QStringLiteral("SVG 画像 (*.svg)")};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // Keeps the suffix added to a bare name in step with the filter. SaveImage goes by the suffix,
    // so without this a name typed under the SVG filter would be saved as PNG.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
        dialog.setDefaultSuffix(chosen == filters[1] ? QStringLiteral("svg") : QStringLiteral("png"));
    });
    dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Remembered before saving, so a save that raises still offers the same name next time.
    fileName_ = dialog.selectedFiles().first();
    SaveImage(fileName_);
}

void ChartView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("画像として保存(&S)…"),
                                   [this] { Application::RunHandler([this] { SaveWithDialog(); }); });
    // Without samples Draw paints just its hint, which is not worth saving as a picture.
    save->setEnabled(!shown_.empty());
    menu.exec(event->globalPos());
}

}  // namespace hensai
