#include "ui/print/print_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "calc/text/cp932.h"

namespace hensai {

namespace {

// Fixed pitch, so the listing's columns stand as on screen; the IPA fonts
// the window uses, embedded in the PDF.
QFont ListingFont()
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(8.5);
    return font;
}

QFont TextFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString Text(std::string_view cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

qreal LineHeight(const QFont& font, QPaintDevice& device) { return QFontMetricsF(font, &device).lineSpacing(); }

}  // namespace

ETooManyPages::ETooManyPages(std::int64_t pages)
    : Error("印刷するページが " + std::to_string(pages) + " ページになり、" + std::to_string(kMostPages) +
            " ページを超えます。年の範囲を絞るか、返済予定表を外して年別返済額だけを印刷してください")
{
}

PrintDocument::PrintDocument(PrintContent content, QPagedPaintDevice& device) : content_(std::move(content))
{
    const int dpi = device.logicalDpiY();
    const QRectF paint = device.pageLayout().paintRectPixels(dpi);
    resolution_ = dpi / 72.0;
    lineHeight_ = LineHeight(ListingFont(), device);
    const qreal footer = 2 * LineHeight(TextFont(8), device);
    body_ = QRectF(0, 0, paint.width(), paint.height() - footer);
    footer_ = QRectF(0, paint.height() - footer, paint.width(), footer);
    linesPerPage_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(body_.height() / lineHeight_) - 1);

    // Page 1: the title, the terms and the summary.
    const qreal text = LineHeight(TextFont(10), device);
    frontHeight_ = 2.2 * LineHeight(TextFont(16, true), device) + text * (content_.terms.size() + 2) +
                   lineHeight_ * (content_.summary.size() + 1);
    const std::int64_t roomOnFirst =
        std::max<std::int64_t>(0, static_cast<std::int64_t>((body_.height() - frontHeight_) / lineHeight_) - 1);

    std::int64_t page = 0;
    if (content_.listing) {
        listing_.lines = content_.listing;
        listing_.from = content_.listingFrom;
        listing_.to = content_.listingTo < 0 ? content_.listing->LineCount() : content_.listingTo;
        // A few lines under the summary would only be cut off from the rest.
        Place(listing_, roomOnFirst >= 5 ? 0 : 1, roomOnFirst >= 5 ? roomOnFirst : linesPerPage_);
        page = listing_.firstPage + listing_.pages;
    } else {
        page = 1;
    }
    if (content_.yearly) {
        yearly_.lines = content_.yearly;
        yearly_.title = QStringLiteral("年別返済額");
        yearly_.to = content_.yearly->LineCount();
        Place(yearly_, page, linesPerPage_ - 2);
        page = yearly_.firstPage + yearly_.pages;
    }
    if (content_.chart)
        chartPage_ = page++;
    pages_ = page;
    if (pages_ > kMostPages)
        throw ETooManyPages(pages_);
}

void PrintDocument::Place(Section& section, std::int64_t page, std::int64_t room)
{
    const std::int64_t lines = std::max<std::int64_t>(0, section.to - section.from);
    section.firstPage = page;
    section.onFirstPage = std::max<std::int64_t>(1, room);
    section.pages = 1 + (std::max<std::int64_t>(0, lines - section.onFirstPage) + linesPerPage_ - 1) / linesPerPage_;
}

bool PrintDocument::Print(QPagedPaintDevice& device, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>& done) const
{
    QPainter painter(&device);
    for (std::int64_t page = 0; page < pages_; ++page) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        if (page > 0)
            device.newPage();
        DrawPage(painter, page);
        done.store(page + 1, std::memory_order_relaxed);
    }
    return true;
}

void PrintDocument::DrawPage(QPainter& painter, std::int64_t page) const
{
    qreal y = 0;
    if (page == 0)
        DrawFrontMatter(painter, y);
    for (const Section* section : {&listing_, &yearly_}) {
        if (section->firstPage < 0 || page < section->firstPage || page >= section->firstPage + section->pages)
            continue;
        const std::int64_t index = page - section->firstPage;
        if (index == 0 && !section->title.isEmpty()) {
            painter.setFont(TextFont(12, true));
            painter.setPen(Qt::black);
            const qreal height = LineHeight(TextFont(12, true), *painter.device());
            painter.drawText(QRectF(0, y, body_.width(), height), Qt::AlignLeft | Qt::AlignVCenter, section->title);
            y += 1.5 * height;
        }
        const std::int64_t first =
            index == 0 ? section->from : section->from + section->onFirstPage + (index - 1) * linesPerPage_;
        const std::int64_t count = std::min(index == 0 ? section->onFirstPage : linesPerPage_, section->to - first);
        DrawLines(painter, *section, first, count, y);
    }
    if (page == chartPage_) {
        // The chart as it is drawn on screen, filling the body: a picture is
        // played back at the device's resolution, in its own size.
        const qreal played = qreal(painter.device()->logicalDpiX()) / content_.chart->logicalDpiX();
        const QSizeF size = QSizeF(kChartPageSize) * played;
        const qreal scale = std::min(body_.width() / size.width(), body_.height() / size.height());
        painter.save();
        painter.scale(scale, scale);
        painter.drawPicture(0, 0, *content_.chart);
        painter.restore();
    }
    DrawFooter(painter, page);
}

void PrintDocument::DrawFrontMatter(QPainter& painter, qreal& y) const
{
    painter.setPen(Qt::black);
    const QFont title = TextFont(16, true);
    const qreal titleHeight = LineHeight(title, *painter.device());
    painter.setFont(title);
    painter.drawText(QRectF(0, y, body_.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("返済予定表"));
    y += 2.2 * titleHeight;

    const QFont text = TextFont(10);
    const qreal textHeight = LineHeight(text, *painter.device());
    painter.setFont(text);
    // Headings, then their values in a column of their own.
    const qreal valueAt = 130 * resolution_;
    for (const QString& line : content_.terms) {
        painter.drawText(QRectF(0, y, valueAt, textHeight), Qt::AlignLeft | Qt::AlignVCenter, line.section('\t', 0, 0));
        painter.drawText(QRectF(valueAt, y, body_.width() - valueAt, textHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line.section('\t', 1));
        y += textHeight;
    }
    y += textHeight;
    painter.setFont(TextFont(10, true));
    painter.drawText(QRectF(0, y, body_.width(), textHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("概要"));
    y += textHeight;
    painter.setFont(ListingFont());
    for (const QString& line : content_.summary) {
        painter.drawText(QPointF(0, y + QFontMetricsF(ListingFont(), painter.device()).ascent()), line);
        y += lineHeight_;
    }
    y = std::max(y + lineHeight_, frontHeight_);
}

void PrintDocument::DrawLines(QPainter& painter, const Section& section, std::int64_t first, std::int64_t count,
                              qreal y) const
{
    const QFont font = ListingFont();
    const QFontMetricsF metrics(font, painter.device());
    painter.setPen(Qt::black);
    const auto draw = [&](std::string_view cp932) {
        const QString line = Text(cp932);
        // A line wider than the page (amounts of many digits) is drawn
        // narrower, never cut and never broken.
        const qreal width = metrics.horizontalAdvance(line);
        QFont shown = font;
        if (width > body_.width())
            shown.setPointSizeF(font.pointSizeF() * body_.width() / width);
        painter.setFont(shown);
        painter.drawText(QPointF(0, y + metrics.ascent()), line);
        y += lineHeight_;
    };
    // The column header at the top of every page.
    section.lines->ForEachLine(0, 1, draw);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(QPointF(0, y - 0.2 * lineHeight_), QPointF(body_.width(), y - 0.2 * lineHeight_));
    painter.setPen(Qt::black);
    if (count > 0)
        section.lines->ForEachLine(first, count, draw);
}

void PrintDocument::DrawFooter(QPainter& painter, std::int64_t page) const
{
    painter.setPen(Qt::black);
    painter.setFont(TextFont(8));
    painter.drawText(footer_, Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("返済予定表 (%1)  %2 作成").arg(content_.method, content_.made.toString(QStringLiteral("yyyy/M/d"))));
    // In the fixed-pitch font: its spaces stand as spaces in extracted text.
    painter.setFont(ListingFont());
    painter.drawText(footer_, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("%1 / %2").arg(page + 1).arg(pages_));
}

}  // namespace hensai
