// 返済予定表 as a bank issues it: A4 portrait pages, the title, the terms and
// the summary on page 1, then the listing with its column header at the top
// of every page, each line as the listing shows it and never split, then
// the yearly table and the chart when chosen; every page numbered "n / N"
// with the date it was made. The same pages go to a printer and into a PDF.
#pragma once

#include <QDate>
#include <QPagedPaintDevice>
#include <QPicture>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

#include "calc/number/errors.h"
#include "calc/views/computed_listing.h"
#include "calc/views/line_source.h"

namespace hensai {

// More pages than anyone prints: refused at once, with what to print instead.
constexpr std::int64_t kMostPages = 2000;

class ETooManyPages : public Error {
public:
    explicit ETooManyPages(std::int64_t pages);
};

// What goes on the pages, gathered on the window's thread: the document is
// then laid out and drawn on another.
struct PrintContent {
    QStringList terms;    // "借入金額  10,000,000 円", …
    QStringList summary;  // the summary's lines, fixed-width
    std::shared_ptr<const LineSource> listing;  // none: left out
    // The listing's lines printed, from (1 or more) up to but not including
    // to: all of them, or the rows of a range of years.
    std::int64_t listingFrom = 1;
    std::int64_t listingTo = -1;  // -1: to the end
    std::shared_ptr<const LineSource> yearly;   // none: left out
    std::shared_ptr<const QPicture> chart;      // none: left out
    QString method;  // "元利均等返済"
    QDate made;
};

// The chart's picture, drawn at this size (points) to fill its page.
constexpr QSize kChartPageSize(515, 700);

class PrintDocument {
public:
    // Lays the pages out for the device's page size; raises ETooManyPages
    // beyond kMostPages.
    PrintDocument(PrintContent content, QPagedPaintDevice& device);

    std::int64_t PageCount() const { return pages_; }

    // Draws every page onto the device, counting them in `done`; returns
    // false when `stop` was set first.
    bool Print(QPagedPaintDevice& device, const std::atomic<bool>& stop, std::atomic<std::int64_t>& done) const;

private:
    struct Section {
        std::shared_ptr<const LineSource> lines;
        QString title;           // above its first page's lines; none for the listing
        std::int64_t from = 1;   // its lines: from .. to - 1 of the source
        std::int64_t to = 1;
        std::int64_t firstPage = -1;  // 0-based; -1: not printed
        std::int64_t pages = 0;
        std::int64_t onFirstPage = 0;  // lines on its first page
    };
    // Places a section from page `page` on, its first page having `room` lines.
    void Place(Section& section, std::int64_t page, std::int64_t room);
    void DrawPage(QPainter& painter, std::int64_t page) const;
    void DrawFrontMatter(QPainter& painter, qreal& y) const;
    // Lines first .. first + count - 1 of a section (1 is the first after its heading), from y on.
    void DrawLines(QPainter& painter, const Section& section, std::int64_t first, std::int64_t count, qreal y) const;
    void DrawFooter(QPainter& painter, std::int64_t page) const;

    PrintContent content_;
    QRectF body_;       // the printable area less the footer, in device pixels
    QRectF footer_;
    qreal resolution_;  // device pixels per point
    qreal lineHeight_;
    qreal frontHeight_;  // title, terms and summary
    std::int64_t linesPerPage_;
    Section listing_{};
    Section yearly_{};
    std::int64_t chartPage_ = -1;
    std::int64_t pages_ = 1;
};

}  // namespace hensai
