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

#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "save/listing_file.h"
#include "ui/application.h"

namespace hensai {

namespace {

// How often samples are taken again while the rows grow.
constexpr qint64 kResampleMs = 250;
// The size of a saved chart.
constexpr QSize kImageSize(800, 500);

const QColor kShownColour(0x1f, 0x5f, 0xa8);
const QColor kPlainColour(0x8a, 0x8a, 0x8a);
const QColor kInterestColour(0xe0, 0x7b, 0x28);
const QColor kPrincipalColour(0x3a, 0x8f, 0x6c);

QString Amount(double amount)
{
    return QString::fromStdString(Cp932ToUtf8(FormatAmount(amount, CurrentSeparators())));
}

// A round step for an axis of `range` with about `ticks` marks.
double NiceStep(double range, int ticks)
{
    if (!(range > 0))
        return 1;
    const double rough = range / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * magnitude >= rough)
            return factor * magnitude;
    }
    return 10 * magnitude;
}

// Draws horizontal grid lines and their amounts for 0 .. top in `plot`.
void DrawAmountAxis(QPainter& painter, const QRectF& plot, double top)
{
    const double step = NiceStep(top, 4);
    for (double value = 0; value <= top * 1.0001 && step > 0; value += step) {
        const qreal y = plot.bottom() - plot.height() * (top > 0 ? value / top : 0);
        painter.setPen(QColor(0xdd, 0xdd, 0xdd));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter, Amount(value));
    }
}

}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("グラフ"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(120);
}

void ChartView::SetListings(std::shared_ptr<const ComputedListing> shown,
                            std::shared_ptr<const ComputedListing> plain)
{
    shownListing_ = std::move(shown);
    plainListing_ = std::move(plain);
    yearly_ = shownListing_ ? std::make_unique<YearlyLines>(shownListing_) : nullptr;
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

bool ChartView::ListingsFinished() const
{
    return (!shownListing_ || shownListing_->Finished()) && (!plainListing_ || plainListing_->Finished());
}

void ChartView::Refresh()
{
    const std::int64_t rows = shownListing_ ? shownListing_->RowsDone() : 0;
    const std::int64_t plainRows = plainListing_ ? plainListing_->RowsDone() : 0;
    const bool finished = ListingsFinished();
    if (rows == sampledRows_ && plainRows == sampledPlainRows_ && finished == sampledFinished_)
        return;
    if (!finished && sinceSamples_.isValid() && sinceSamples_.elapsed() < kResampleMs)
        return;
    TakeSamples();
}

void ChartView::TakeSamples()
{
    sinceSamples_.start();
    sampledFinished_ = ListingsFinished();
    sampledRows_ = shownListing_ ? shownListing_->RowsDone() : 0;
    sampledPlainRows_ = plainListing_ ? plainListing_->RowsDone() : 0;
    shown_ = shownListing_ && sampledRows_ > 0 ? SampleBalance(*shownListing_, kBalanceSamples)
                                                : std::vector<BalancePoint>{};
    plain_ = plainListing_ && sampledPlainRows_ > 0 ? SampleBalance(*plainListing_, kBalanceSamples)
                                                     : std::vector<BalancePoint>{};
    years_ = yearly_ ? SampleYears(*yearly_, kYearSamples) : std::vector<YearRecord>{};
    allYears_ = !yearly_ || static_cast<std::int64_t>(years_.size()) == yearly_->LineCount() - 1;
    setAccessibleDescription(
        shown_.empty() ? QString()
                       : QStringLiteral("残高 %1 円から %2 回で %3 円まで")
                             .arg(Amount(shown_.front().balance))
                             .arg(shown_.back().row)
                             .arg(Amount(shown_.back().balance)));
    update();
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
}

void ChartView::Draw(QPainter& painter, const QRectF& area) const
{
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (shown_.empty()) {
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("元利均等返済か元金均等返済を押すと、ここにグラフが出ます"));
        return;
    }

    const qreal left = area.left() + 86;
    const qreal right = area.right() - 12;
    const qreal balanceTop = area.top() + 24;
    const qreal balanceBottom = area.top() + area.height() * 0.58;
    const qreal barsTop = balanceBottom + 40;
    const qreal barsBottom = area.bottom() - 22;

    // The balance over the rows.
    const QRectF balancePlot(QPointF(left, balanceTop), QPointF(right, balanceBottom));
    double topBalance = 0;
    std::int64_t lastRow = 1;
    for (const auto* points : {&shown_, &plain_}) {
        for (const BalancePoint& point : *points) {
            topBalance = std::max(topBalance, point.balance);
            lastRow = std::max(lastRow, point.row);
        }
    }
    painter.drawText(QRectF(area.left() + 8, area.top() + 4, area.width() - 16, 18), Qt::AlignLeft,
                     QStringLiteral("残高 (円)"));
    DrawAmountAxis(painter, balancePlot, topBalance);
    const auto path = [&](const std::vector<BalancePoint>& points) {
        QPainterPath line;
        for (const BalancePoint& point : points) {
            const QPointF at(balancePlot.left() + balancePlot.width() * static_cast<double>(point.row) / lastRow,
                             balancePlot.bottom() -
                                 balancePlot.height() * (topBalance > 0 ? point.balance / topBalance : 0));
            if (line.elementCount() == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        return line;
    };
    if (!plain_.empty()) {
        painter.setPen(QPen(kPlainColour, 1.5, Qt::DashLine));
        painter.drawPath(path(plain_));
    }
    painter.setPen(QPen(kShownColour, 2));
    painter.drawPath(path(shown_));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(left, balanceBottom + 2, right - left, 16), Qt::AlignLeft, QStringLiteral("1 回"));
    painter.drawText(QRectF(left, balanceBottom + 2, right - left, 16), Qt::AlignRight,
                     QStringLiteral("%1 回").arg(lastRow));

    // The legend, top right.
    qreal legendX = right - 250;
    const auto legend = [&](const QColor& colour, Qt::PenStyle style, const QString& text, bool box) {
        if (box)
            painter.fillRect(QRectF(legendX, area.top() + 8, 10, 10), colour);
        else {
            painter.setPen(QPen(colour, 2, style));
            painter.drawLine(QPointF(legendX, area.top() + 13), QPointF(legendX + 18, area.top() + 13));
        }
        painter.setPen(Qt::black);
        painter.drawText(QPointF(legendX + 22, area.top() + 17), text);
        legendX += 26 + painter.fontMetrics().horizontalAdvance(text) + 10;
    };
    legend(kShownColour, Qt::SolidLine, QStringLiteral("残高"), false);
    if (!plain_.empty())
        legend(kPlainColour, Qt::DashLine, QStringLiteral("変更なし"), false);

    // Each year's interest over its principal.
    const QRectF barsPlot(QPointF(left, barsTop), QPointF(right, barsBottom));
    double topYear = 0;
    for (const YearRecord& year : years_)
        topYear = std::max(topYear, year.interest + year.principal);
    painter.drawText(QRectF(area.left() + 8, barsTop - 22, area.width() - 16, 18), Qt::AlignLeft,
                     allYears_ ? QStringLiteral("年ごとの利息と元金 (円)")
                               : QStringLiteral("年ごとの利息と元金 (円、%1 年を抜き出し)").arg(years_.size()));
    legendX = right - 150;
    const qreal legendY = barsTop - 22;
    for (const auto& [colour, text] : {std::pair{kInterestColour, QStringLiteral("利息")},
                                       std::pair{kPrincipalColour, QStringLiteral("元金")}}) {
        painter.fillRect(QRectF(legendX, legendY + 4, 10, 10), colour);
        painter.drawText(QPointF(legendX + 14, legendY + 13), text);
        legendX += 60;
    }
    DrawAmountAxis(painter, barsPlot, topYear);
    if (years_.empty() || !(topYear > 0))
        return;
    const qreal slot = barsPlot.width() / static_cast<qreal>(years_.size());
    const qreal width = std::max<qreal>(1, slot * 0.7);
    for (std::size_t i = 0; i < years_.size(); ++i) {
        const YearRecord& year = years_[i];
        const qreal x = barsPlot.left() + slot * static_cast<qreal>(i) + (slot - width) / 2;
        const qreal principal = barsPlot.height() * year.principal / topYear;
        const qreal interest = barsPlot.height() * year.interest / topYear;
        painter.fillRect(QRectF(x, barsPlot.bottom() - principal, width, principal), kPrincipalColour);
        painter.fillRect(QRectF(x, barsPlot.bottom() - principal - interest, width, interest), kInterestColour);
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(left, barsBottom + 2, right - left, 16), Qt::AlignLeft,
                     QStringLiteral("%1 年").arg(years_.front().year));
    painter.drawText(QRectF(left, barsBottom + 2, right - left, 16), Qt::AlignRight,
                     QStringLiteral("%1 年").arg(years_.back().year));
}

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
        QPainter painter(&svg);
        Draw(painter, QRectF(QPointF(), kImageSize));
    } else {
        QImage image(kImageSize, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            Draw(painter, QRectF(QPointF(), kImageSize));
        }
        image.save(&buffer, "PNG");
    }
    bool given = false;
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
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
        dialog.setDefaultSuffix(chosen == filters[1] ? QStringLiteral("svg") : QStringLiteral("png"));
    });
    dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    fileName_ = dialog.selectedFiles().first();
    SaveImage(fileName_);
}

void ChartView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("画像として保存(&S)…"),
                                   [this] { Application::RunHandler([this] { SaveWithDialog(); }); });
    save->setEnabled(!shown_.empty());
    menu.exec(event->globalPos());
}

}  // namespace hensai
