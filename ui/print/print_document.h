// 返済予定表 as a bank issues it: A4 portrait pages, the title, the borrower,
// the terms and the summary on page 1, then the schedule as a ruled table
// across the page — 回, the full 返済日, the payment and its parts, the
// total, the balance, the rate in force, and under the 5-year rules the
// unpaid interest, with a bonus part what it adds — its column header at
// the top of every page, a row never parted from its events, and each
// year's subtotal after its last row; then the yearly table and the chart
// when chosen; every page numbered "n / N" with the date it was made. The
// same pages go to a printer and into a PDF.
#pragma once

#include <QDate>
#include <QPagedPaintDevice>
#include <QPicture>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "calc/number/errors.h"
#include "calc/views/computed_listing.h"
#include "calc/views/line_source.h"

namespace hensai {

// More pages than anyone prints: refused at once, with what to print instead.
constexpr std::int64_t kMostPages = 2000;

class ETooManyPages : public Error {
public:
    // `pages`, or at least that many when `atLeast`; when the yearly table
    // alone is too long, the listing's years are what to print instead.
    ETooManyPages(std::int64_t pages, bool atLeast, bool yearlyTooLong);
};

// A job the printing system would not take.
class EPrintError : public Error {
public:
    EPrintError(const std::string& printer, const std::string& reason);
};

// What goes on the pages, gathered on the window's thread: the document is
// then laid out and drawn on another.
struct PrintContent {
    QStringList terms;    // "借入金額\t10,000,000 円", …: a heading and its value
    QStringList summary;  // the summary's lines, fixed-width
    std::shared_ptr<const ComputedListing> listing;  // none: left out
    // The rows printed, from (1 or more) up to but not including to: all
    // of them, or the rows of a range of years.
    std::int64_t rowFrom = 1;
    std::int64_t rowTo = -1;  // -1: every row done
    QString rate;  // the annual rate at the first row, as typed
    std::shared_ptr<const LineSource> yearly;   // none: left out
    std::shared_ptr<const QPicture> chart;      // none: left out
    QStringList comparison;  // 比較: the plans side by side, fixed-width; empty: left out
    // 金利上昇: the stress table and its sentence, fixed-width, and the chart
    // of the payments under them; empty: left out.
    QStringList rises;
    std::shared_ptr<const QPicture> risesChart;
    QString method;  // "元利均等返済"
    QDate made;
};

// The chart's picture, drawn at this size (points) to fill its page.
constexpr QSize kChartPageSize(515, 700);
// 金利上昇's chart, drawn at this size to fill the room under its table.
constexpr QSize kRisesChartSize(515, 360);

// The day a payment falls on: the first payment's day, or the month's last
// day when the month is shorter.
int PaymentDay(std::int64_t year, int month, int firstDay);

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
    // A page of the schedule's table: its first row, the lines of that
    // row's block drawn on the page before, its last row, and what is in
    // force before its first row (the rate, the year's sums so far).
    struct TablePage {
        std::int64_t firstRow;
        std::int64_t skip;
        std::int64_t lastRow;
        QString rate;
        double yearPaid, yearInterest, yearPrincipal;
    };
    struct Section {
        std::shared_ptr<const LineSource> lines;
        QString title;           // above its first page's lines
        std::int64_t from = 1;   // its lines: from .. to - 1 of the source
        std::int64_t to = 1;
        std::int64_t firstPage = -1;  // 0-based; -1: not printed
        std::int64_t pages = 0;
        std::int64_t onFirstPage = 0;  // lines on its first page
    };
    // The table's pages, from page `page` on, its first page having `room` lines.
    void PlaceTable(std::int64_t page, std::int64_t room);
    // Places a section from page `page` on, its first page having `room` lines.
    void Place(Section& section, std::int64_t page, std::int64_t room);
    void DrawPage(QPainter& painter, std::int64_t page) const;
    void DrawFrontMatter(QPainter& painter, qreal& y) const;
    void DrawTablePage(QPainter& painter, const TablePage& page, qreal y) const;
    // Lines first .. first + count - 1 of a section (1 is the first after its heading), from y on.
    void DrawLines(QPainter& painter, const Section& section, std::int64_t first, std::int64_t count, qreal y) const;
    void DrawFooter(QPainter& painter, std::int64_t page) const;
    // A page's title and fixed-width lines, in narrower type when they are
    // wide, never cut; y is moved past them.
    void DrawTextBlock(QPainter& painter, const QString& title, const QStringList& lines, qreal& y) const;

    PrintContent content_;
    QRectF body_;       // the printable area less the footer, in device pixels
    QRectF footer_;
    qreal resolution_;  // device pixels per point
    qreal lineHeight_;
    qreal rowHeight_;    // a line of the table
    qreal frontHeight_;  // title, terms and summary
    std::int64_t linesPerPage_;
    std::int64_t rowsPerPage_;  // table lines under its header
    // The table's columns: where each starts, and whether each is shown.
    std::vector<qreal> columnStarts_;
    std::vector<bool> columnShown_;
    qreal tableScale_ = 1;  // the table's font, narrowed for the widest figures
    std::vector<TablePage> table_;
    std::int64_t tableFirstPage_ = -1;
    Section yearly_{};
    std::int64_t chartPage_ = -1;
    std::int64_t comparisonPage_ = -1;
    std::int64_t risesPage_ = -1;
    std::int64_t pages_ = 1;
    bool yearlyTooLong_ = false;
};

}  // namespace hensai
