#include "ui/print/print_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "calc/schedule/events.h"
#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/terms/separators.h"
#include "calc/text/listing.h"

namespace hensai {

namespace {

// Fixed pitch, so that figures line up digit under digit; the IPA fonts the
// window uses, embedded in the PDF.
QFont FixedFont(qreal points)
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    return font;
}

// The summary under the terms, as the command line writes it.
QFont ListingFont() { return FixedFont(8.5); }

// The table's figures.
constexpr qreal kTablePoints = 7.5;

// The proportional face, for text that isn't set in character columns.
QFont TextFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString Text(std::string_view cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

// Measured against the device, so the result is in its pixels and not the screen's.
qreal LineHeight(const QFont& font, QPaintDevice& device) { return QFontMetricsF(font, &device).lineSpacing(); }

// The table's columns, in order.
enum Column { kNumber, kDate, kPayment, kInterest, kPrincipal, kTotal, kBalance, kRate, kUnpaid, kBonus, kColumns };

// Indexed by Column, so both must keep the same order.
const QString kHeadings[kColumns] = {
    QStringLiteral("回"),       QStringLiteral("返済日"),   QStringLiteral("返済額"),   QStringLiteral("利息"),
    QStringLiteral("元金"),     QStringLiteral("返済総額"), QStringLiteral("残高"),     QStringLiteral("適用金利"),
    QStringLiteral("未払利息"), QStringLiteral("ボーナス分"),
};

// One line of the table: a row, an event after it, or a year's subtotal.
struct TableLine {
    enum class Kind { Row, Event, Subtotal } kind;
    QString cells[kColumns];  // a row's or a subtotal's; an event's text in kDate
};

// A rate change and a refinance put their own rate in force.
bool SetsRate(const ScheduleEvent& event)
{
    return event.kind == ScheduleEvent::Kind::RateChange || event.kind == ScheduleEvent::Kind::Refinance;
}

// The table's lines from a row on, made again from the listing: each row
// with the rate in force and what its schedule adds, the events after it,
// and after a year's last row (and its events) the year's subtotal.
class TableWalker {
public:
    // Keeps a reference to content and a pointer to its listing's terms, so both must outlive the
    // walker. rowEnd is exclusive: the last row is rowEnd - 1.
    TableWalker(const PrintContent& content, std::int64_t rowEnd) : content_(content), rowEnd_(rowEnd)
    {
        const ScheduleStepper& stepper = content.listing->Stepper();
        terms_ = &TermsOf(stepper);
        method_ = MethodOf(stepper);
        separators_ = content.listing->LineSeparators();
    }

    // What a walk can't learn from its first row on: the rate set by earlier events, and what the
    // year has added up to so far.
    struct Start {
        std::int64_t row;
        QString rate;
        double paid = 0, interest = 0, principal = 0;  // the year's rows before it
    };

    // Hands the lines from `start` on to onLine(line, row it belongs to) until
    // it returns false or row `last` and what follows it are given.
    void Walk(const Start& start, std::int64_t last, const std::function<bool(const TableLine&, std::int64_t)>& onLine)
    {
        rate_ = start.rate;
        sums_ = {start.paid, start.interest, start.principal};
        year_.reset();
        // Points at the caller's function, which may live only as long as this call. Emit is
        // reached only from within Walk, so the pointer isn't used afterwards.
        onLine_ = &onLine;
        going_ = true;
        seenRow_ = false;
        // One row more than asked: whether a year ends with the last shows at the next.
        const std::int64_t to = std::min(last + 1, rowEnd_ - 1);
        try {
            content_.listing->ForEachRowAsMade(
                start.row, to, [&](const auto& row) { OnRow(row); }, [&](const EventOutcome& outcome) {
                    OnEvent(outcome);
                });
        } catch (const Error&) {
            // The step that ended a failed listing: its rows are all there is.
        }
        // The last year has no next row to reveal its end, so its subtotal is given here. The walk
        // for an earlier page doesn't reach the range's last row, or its callback has already
        // refused it.
        if (going_ && year_ && lastRow_ == rowEnd_ - 1)
            Emit(Subtotal(), lastRow_);
    }

    // What was in force before the last row given: where a page may start.
    const Start& RowStart() const { return rowStart_; }

private:
    template <typename Row>
    void OnRow(const Row& row)
    {
        if (!going_)
            return;
        seenRow_ = true;
        // The old year's subtotal is given with lastRow_ and before the new row, so it stays with
        // the row that closes the year. The first row of a walk finds year_ empty and gives none.
        if (year_ && *year_ != row.year) {
            Emit(Subtotal(), lastRow_);
            sums_ = {0, 0, 0};
        }
        // Taken after the sums are reset for a new year but before this row is added. With
        // payments of 100 in each of a year's first three rows, the third row's start holds 200; a
        // page starting there adds the row itself and reaches 300. Taken later, it would count the
        // row twice.
        rowStart_ = {row.number, rate_, sums_[0], sums_[1], sums_[2]};
        year_ = row.year;
        lastRow_ = row.number;
        sums_ = {Store(Add(sums_[0], row.payment)), Store(Add(sums_[1], row.interest)),
                 Store(Add(sums_[2], row.principal))};
        TableLine line{TableLine::Kind::Row, {}};
        line.cells[kNumber] = QString::number(row.number);
        line.cells[kDate] = QStringLiteral("%1/%2/%3")
                                .arg(row.year)
                                .arg(row.month)
                                .arg(PaymentDay(row.year, row.month, terms_->SyokaiHi));
        const double amounts[] = {row.payment, row.interest, row.principal, row.total, row.balance};
        for (int i = 0; i < 5; ++i)
            line.cells[kPayment + i] = Amount(amounts[i]);
        line.cells[kRate] = rate_ + QStringLiteral("%");
        // The row's type varies with the schedule; a type without unpaid interest gives 0.
        if constexpr (requires { row.unpaid; })
            line.cells[kUnpaid] = Amount(row.unpaid);
        else
            line.cells[kUnpaid] = QStringLiteral("0");
        // Outside bonus months the cell stays empty, and empty cells are neither drawn nor
        // measured.
        if constexpr (requires { row.inBonusMonth; }) {
            if (row.inBonusMonth)
                line.cells[kBonus] = Amount(row.bonus.payment);
        }
        Emit(line, row.number);
    }

    void OnEvent(const EventOutcome& outcome)
    {
        if (outcome.applied && SetsRate(*outcome.event))
            rate_ = QString::fromStdString(outcome.event->rateText);
        // The events of the row before the first belong to the page before.
        if (!going_ || !seenRow_)
            return;
        TableLine line{TableLine::Kind::Event, {}};
        line.cells[kDate] = Text(EventLine(outcome, method_, separators_)).trimmed();
        if (line.cells[kDate].startsWith(QLatin1Char('*')))
            line.cells[kDate] = line.cells[kDate].mid(1).trimmed();
        Emit(line, lastRow_);
    }

    TableLine Subtotal() const
    {
        // Needs year_ to be set; both callers check it first.
        TableLine line{TableLine::Kind::Subtotal, {}};
        line.cells[kDate] = QStringLiteral("%1年 計").arg(*year_);
        line.cells[kPayment] = Amount(sums_[0]);
        line.cells[kInterest] = Amount(sums_[1]);
        line.cells[kPrincipal] = Amount(sums_[2]);
        return line;
    }

    void Emit(const TableLine& line, std::int64_t row)
    {
        // The listing's callbacks return nothing and so can't end its loop. After the first
        // refusal going_ stays false, and whatever rows and events still come are passed over.
        if (going_ && !(*onLine_)(line, row))
            going_ = false;
    }

    QString Amount(double amount) const { return Text(FormatAmount(amount, separators_)); }

    const PrintContent& content_;
    std::int64_t rowEnd_;
    const LoanTerms* terms_;
    RepaymentMethod method_;
    Separators separators_;
    QString rate_;
    std::array<double, 3> sums_{};
    std::optional<std::int32_t> year_;
    std::int64_t lastRow_ = 0;
    Start rowStart_{};
    const std::function<bool(const TableLine&, std::int64_t)>* onLine_ = nullptr;
    bool going_ = true;
    bool seenRow_ = false;
};

// A count of pages with the amounts' separators: "2,265,280".
QString Count(std::int64_t pages) { return Text(FormatAmount(static_cast<double>(pages), CurrentSeparators())); }

bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// The day of the first payment, held to the month's length: 31 becomes 30 in April, 29 in February
// 2024 and 28 in February 2023.
int PaymentDay(std::int64_t year, int month, int firstDay)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the index into kDays within its twelve entries.
    if (month < 1 || month > 12)
        return firstDay;
    const int last = month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
    return std::min(firstDay, last);
}

ETooManyPages::ETooManyPages(std::int64_t pages, bool atLeast, bool yearlyTooLong)
    : Error(QStringLiteral("印刷するページが %1 ページ%2になり、%3 ページを超えます: %4")
                .arg(Count(pages), atLeast ? QStringLiteral("以上") : QString(), Count(kMostPages),
                     yearlyTooLong ? QStringLiteral("年別返済額を外し、返済予定表を年の範囲を絞って印刷してください")
                                   : QStringLiteral("年の範囲を絞るか、返済予定表を外して年別返済額だけを印刷してください"))
                .toStdString())
{
}

EPrintError::EPrintError(const std::string& printer, const std::string& reason)
    : Error("プリンタ " + printer + " に印刷を送れません: " + reason)
{
}

PrintDocument::PrintDocument(PrintContent content, QPagedPaintDevice& device) : content_(std::move(content))
{
    const int dpi = device.logicalDpiY();
    const QRectF paint = device.pageLayout().paintRectPixels(dpi);
    resolution_ = dpi / 72.0;
    lineHeight_ = LineHeight(ListingFont(), device);
    rowHeight_ = 1.2 * LineHeight(FixedFont(kTablePoints), device);
    const qreal footer = 2 * LineHeight(TextFont(8), device);
    body_ = QRectF(0, 0, paint.width(), paint.height() - footer);
    footer_ = QRectF(0, paint.height() - footer, paint.width(), footer);
    linesPerPage_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(body_.height() / lineHeight_) - 1);
    // Under "単位：円" and the column header.
    const qreal tableTop = LineHeight(TextFont(8), device) + rowHeight_;
    rowsPerPage_ = std::max<std::int64_t>(1, static_cast<std::int64_t>((body_.height() - tableTop) / rowHeight_));

    // Page 1: the title, the terms and the summary.
    const qreal text = LineHeight(TextFont(10), device);
    frontHeight_ = 2.2 * LineHeight(TextFont(16, true), device) + text * (content_.terms.size() + 2) +
                   lineHeight_ * (content_.summary.size() + 1);
    const std::int64_t roomOnFirst = std::max<std::int64_t>(
        0, static_cast<std::int64_t>((body_.height() - frontHeight_ - tableTop) / rowHeight_));

    // The yearly table's length is known at once: when it alone is too long,
    // leaving the listing out would not help.
    if (content_.yearly) {
        yearly_.lines = content_.yearly;
        yearly_.title = QStringLiteral("年別返済額");
        yearly_.to = content_.yearly->LineCount();
        Place(yearly_, 1, linesPerPage_ - 2);
        yearlyTooLong_ = 1 + yearly_.pages > kMostPages;
    }
    std::int64_t page = 1;
    if (content_.listing) {
        // A few lines under the summary would only be cut off from the rest.
        PlaceTable(roomOnFirst >= 5 ? 0 : 1, roomOnFirst >= 5 ? roomOnFirst : rowsPerPage_);
        page = std::max<std::int64_t>(1, tableFirstPage_ + static_cast<std::int64_t>(table_.size()));
    }
    if (content_.yearly) {
        Place(yearly_, page, linesPerPage_ - 2);
        page = yearly_.firstPage + yearly_.pages;
    }
    if (content_.chart)
        chartPage_ = page++;
    if (!content_.comparison.isEmpty())
        comparisonPage_ = page++;
    if (!content_.rises.isEmpty())
        risesPage_ = page++;
    pages_ = page;
    if (pages_ > kMostPages)
        throw ETooManyPages(pages_, false, yearlyTooLong_);
}

void PrintDocument::PlaceTable(std::int64_t page, std::int64_t room)
{
    const ComputedListing& listing = *content_.listing;
    const std::int64_t rowEnd = content_.rowTo < 0 ? listing.RowsDone() + 1 : content_.rowTo;
    const std::int64_t rows = std::max<std::int64_t>(0, rowEnd - content_.rowFrom);
    // Refused before any row is made: each row takes a line at least.
    if (page + (rows - room + rowsPerPage_ - 1) / rowsPerPage_ > kMostPages)
        throw ETooManyPages(page + 1 + (rows - room + rowsPerPage_ - 1) / rowsPerPage_, true, yearlyTooLong_);

    const ScheduleStepper& stepper = listing.Stepper();
    columnShown_.assign(kColumns, true);
    columnShown_[kUnpaid] = RateChangeApplies(stepper);
    columnShown_[kBonus] = BonusOf(stepper) != nullptr;
    std::vector<int> widths(kColumns, 0);  // in characters of the fixed-pitch font
    for (int column = 0; column < kColumns; ++column)
        widths[column] = 2 * static_cast<int>(kHeadings[column].size());

    tableFirstPage_ = page;
    table_.clear();
    // Whole blocks — a row, its events, its year's subtotal — to a page;
    // a block longer than a page goes on over the next.
    TableWalker walker(content_, rowEnd);
    std::int64_t capacity = room;
    std::int64_t used = 0;
    // From a later row, what was in force before it (its row's events the walk applies).
    const QString rate = content_.rowFrom == 1
                             ? content_.rate
                             : QString::fromStdString(RateText(RateInForce(stepper, listing.StateBefore(content_.rowFrom))));
    TableWalker::Start pageStart{content_.rowFrom, rate};
    std::int64_t pageSkip = 0;
    TableWalker::Start blockStart = pageStart;
    std::int64_t blockLines = 0;
    std::int64_t lastBlockRow = content_.rowFrom - 1;
    const auto endPage = [&](std::int64_t lastRow) {
        table_.push_back({pageStart.row, pageSkip, lastRow, pageStart.rate, pageStart.paid, pageStart.interest,
                          pageStart.principal});
        if (page + static_cast<std::int64_t>(table_.size()) > kMostPages)
            throw ETooManyPages(page + static_cast<std::int64_t>(table_.size()) + 1, true, yearlyTooLong_);
        used = 0;
        capacity = rowsPerPage_;
    };
    const auto closeBlock = [&] {
        if (blockLines == 0)
            return;
        if (used > 0 && used + blockLines > capacity) {
            endPage(lastBlockRow);
            pageStart = blockStart;
            pageSkip = 0;
        }
        std::int64_t remaining = blockLines;
        while (used + remaining > capacity) {
            remaining -= capacity - used;
            endPage(blockStart.row);
            pageStart = blockStart;
            pageSkip = blockLines - remaining;
        }
        used += remaining;
        lastBlockRow = blockStart.row;
        blockLines = 0;
    };
    walker.Walk(pageStart, rowEnd - 1, [&](const TableLine& line, std::int64_t) {
        if (line.kind == TableLine::Kind::Row) {
            closeBlock();
            blockStart = walker.RowStart();
        }
        ++blockLines;
        for (int column = 0; column < kColumns; ++column) {
            const QString& cell = line.cells[column];
            if (line.kind != TableLine::Kind::Event && !cell.isEmpty())
                widths[column] = std::max(widths[column], static_cast<int>(cell.size()));
        }
        return true;
    });
    closeBlock();
    if (used > 0 || table_.empty())
        endPage(lastBlockRow);

    // The columns across the page; narrower type when the figures are wide.
    const QFontMetricsF metrics(FixedFont(kTablePoints));
    const qreal character = metrics.horizontalAdvance(QLatin1Char('0')) * resolution_ * 72.0 / metrics.fontDpi();
    qreal total = 0;
    for (int column = 0; column < kColumns; ++column)
        total += columnShown_[column] ? widths[column] + 2 : 0;
    const qreal natural = total * character;
    tableScale_ = natural > body_.width() ? body_.width() / natural : 1;
    // What is left spreads over the columns, so that the table fills the page's width.
    const qreal spread = natural < body_.width() ? (body_.width() - natural) / total : 0;
    columnStarts_.assign(kColumns + 1, 0);
    qreal x = 0;
    for (int column = 0; column < kColumns; ++column) {
        columnStarts_[column] = x;
        if (columnShown_[column])
            x += (widths[column] + 2) * (character * tableScale_ + spread);
    }
    columnStarts_[kColumns] = x;
}

// Counts a section's pages, rounding up. With 130 lines, 50 on the first page and 52 on the
// others, it is 1 + (80 + 51) / 52 = 3. A section without lines still takes one page, and a room
// below 1 counts as 1.
void PrintDocument::Place(Section& section, std::int64_t page, std::int64_t room)
{
    const std::int64_t lines = std::max<std::int64_t>(0, section.to - section.from);
    section.firstPage = page;
    section.onFirstPage = std::max<std::int64_t>(1, room);
    section.pages = 1 + (std::max<std::int64_t>(0, lines - section.onFirstPage) + linesPerPage_ - 1) / linesPerPage_;
}

// Draws the planned pages in order and returns false if stopped. The stop flag is read only
// between pages, so a page once begun is finished, and done counts whole pages.
bool PrintDocument::Print(QPagedPaintDevice& device, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>& done) const
{
    QPainter painter(&device);
    for (std::int64_t page = 0; page < pages_; ++page) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        // Opening the painter has already begun the first page.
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
    if (tableFirstPage_ >= 0 && page >= tableFirstPage_ &&
        page < tableFirstPage_ + static_cast<std::int64_t>(table_.size()))
        DrawTablePage(painter, table_[static_cast<std::size_t>(page - tableFirstPage_)], y);
    if (yearly_.firstPage >= 0 && page >= yearly_.firstPage && page < yearly_.firstPage + yearly_.pages) {
        const std::int64_t index = page - yearly_.firstPage;
        if (index == 0) {
            painter.setFont(TextFont(12, true));
            painter.setPen(Qt::black);
            const qreal height = LineHeight(TextFont(12, true), *painter.device());
            painter.drawText(QRectF(0, y, body_.width(), height), Qt::AlignLeft | Qt::AlignVCenter, yearly_.title);
            y += 1.5 * height;
        }
        const std::int64_t first =
            index == 0 ? yearly_.from : yearly_.from + yearly_.onFirstPage + (index - 1) * linesPerPage_;
        const std::int64_t count = std::min(index == 0 ? yearly_.onFirstPage : linesPerPage_, yearly_.to - first);
        DrawLines(painter, yearly_, first, count, y);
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
    if (page == comparisonPage_)
        DrawTextBlock(painter, QStringLiteral("比較"), content_.comparison, y);
    if (page == risesPage_) {
        DrawTextBlock(painter, QStringLiteral("金利上昇"), content_.rises, y);
        // The chart in the room left under the table.
        const QRectF room(0, y + lineHeight_, body_.width(), body_.height() - y - lineHeight_);
        if (content_.risesChart && room.height() > lineHeight_ * 4) {
            const qreal played = qreal(painter.device()->logicalDpiX()) / content_.risesChart->logicalDpiX();
            const QSizeF size = QSizeF(kRisesChartSize) * played;
            const qreal scale = std::min(room.width() / size.width(), room.height() / size.height());
            painter.save();
            painter.translate(room.topLeft());
            painter.scale(scale, scale);
            painter.drawPicture(0, 0, *content_.risesChart);
            painter.restore();
        }
    }
    DrawFooter(painter, page);
}

void PrintDocument::DrawTextBlock(QPainter& painter, const QString& title, const QStringList& lines, qreal& y) const
{
    const QFont heading = TextFont(12, true);
    painter.setFont(heading);
    painter.setPen(Qt::black);
    const qreal height = LineHeight(heading, *painter.device());
    painter.drawText(QRectF(0, y, body_.width(), height), Qt::AlignLeft | Qt::AlignVCenter, title);
    y += 1.5 * height;
    QFont font = ListingFont();
    const QFontMetricsF metrics(font, painter.device());
    qreal widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest > body_.width())
        font.setPointSizeF(font.pointSizeF() * body_.width() / widest);
    painter.setFont(font);
    const QFontMetricsF shown(font, painter.device());
    for (const QString& line : lines) {
        painter.drawText(QPointF(0, y + shown.ascent()), line);
        y += shown.lineSpacing() * 1.3;
    }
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
    const qreal valueWidth = body_.width() - valueAt;
    const QFontMetricsF textMetrics(text, painter.device());
    for (const QString& line : content_.terms) {
        painter.setFont(text);
        painter.drawText(QRectF(0, y, valueAt, textHeight), Qt::AlignLeft | Qt::AlignVCenter, line.section('\t', 0, 0));
        // A value wider than its column is drawn narrower, never cut.
        const QString value = line.section('\t', 1);
        const qreal width = textMetrics.horizontalAdvance(value);
        if (width > valueWidth) {
            QFont narrower = text;
            narrower.setPointSizeF(text.pointSizeF() * valueWidth / width);
            painter.setFont(narrower);
        }
        painter.drawText(QRectF(valueAt, y, valueWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter, value);
        y += textHeight;
    }
    y += textHeight;
    painter.setFont(TextFont(10, true));
    painter.drawText(QRectF(0, y, body_.width(), textHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("概要"));
    y += textHeight;
    painter.setFont(ListingFont());
    const QFontMetricsF metrics(ListingFont(), painter.device());
    for (const QString& line : content_.summary) {
        // A line wider than the page is drawn narrower, never cut.
        QFont shown = ListingFont();
        const qreal width = metrics.horizontalAdvance(line);
        if (width > body_.width())
            shown.setPointSizeF(shown.pointSizeF() * body_.width() / width);
        painter.setFont(shown);
        painter.drawText(QPointF(0, y + metrics.ascent()), line);
        y += lineHeight_;
    }
    y = std::max(y + lineHeight_, frontHeight_);
}

void PrintDocument::DrawTablePage(QPainter& painter, const TablePage& page, qreal y) const
{
    QFont font = FixedFont(kTablePoints * tableScale_);
    const QFontMetricsF metrics(font, painter.device());
    const QFont small = TextFont(8);
    const qreal smallHeight = LineHeight(small, *painter.device());
    painter.setPen(Qt::black);
    painter.setFont(small);
    painter.drawText(QRectF(0, y, body_.width(), smallHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("単位：円"));
    y += smallHeight;
    const qreal left = 0;
    const qreal right = columnStarts_[kColumns];
    const qreal pad = metrics.horizontalAdvance(QLatin1Char('0')) / 2;
    const auto cell = [&](int column, qreal top, const QString& text, Qt::Alignment align) {
        const QRectF box(columnStarts_[column] + pad, top, columnStarts_[column + 1] - columnStarts_[column] - 2 * pad,
                         rowHeight_);
        painter.drawText(box, align | Qt::AlignVCenter, text);
    };
    const auto nextShown = [&](int column) {
        int next = column + 1;
        while (next < kColumns && !columnShown_[next])
            ++next;
        return next;
    };
    // The header: shaded, each heading over its column.
    painter.fillRect(QRectF(left, y, right - left, rowHeight_), QColor(0xe8, 0xe8, 0xe8));
    painter.setFont(font);
    for (int column = 0; column < kColumns; ++column)
        if (columnShown_[column])
            cell(column, y, kHeadings[column], Qt::AlignHCenter);
    const qreal top = y;
    y += rowHeight_;
    const QPen rule(QColor(0x60, 0x60, 0x60), 0);
    const QPen thin(QColor(0xb0, 0xb0, 0xb0), 0);
    // The columns' rules down a line; an event's words run across the
    // columns, between the table's edges only.
    const auto rules = [&](qreal from, qreal to, bool betweenColumns) {
        painter.setPen(rule);
        painter.drawLine(QPointF(left, from), QPointF(left, to));
        for (int column = kNumber + 1; betweenColumns && column < kColumns; ++column)
            if (columnShown_[column])
                painter.drawLine(QPointF(columnStarts_[column], from), QPointF(columnStarts_[column], to));
        painter.drawLine(QPointF(right, from), QPointF(right, to));
    };
    painter.setPen(rule);
    painter.drawLine(QPointF(left, top), QPointF(right, top));
    painter.drawLine(QPointF(left, y), QPointF(right, y));
    rules(top, y, true);

    const std::int64_t capacity = rowsPerPage_;
    std::int64_t drawn = 0;
    // The page's lines: from its first row's block on, as many as it holds.
    TableWalker walker(content_, content_.rowTo < 0 ? content_.listing->RowsDone() + 1 : content_.rowTo);
    const TableWalker::Start start{page.firstRow, page.rate, page.yearPaid, page.yearInterest, page.yearPrincipal};
    // The lines of a block begun on the page before are skipped.
    std::int64_t skipped = 0;
    walker.Walk(start, page.lastRow, [&](const TableLine& line, std::int64_t row) {
        if (row > page.lastRow || drawn >= capacity)
            return false;
        if (skipped < page.skip) {
            ++skipped;
            return true;
        }
        const qreal lineTop = y;
        painter.setPen(Qt::black);
        if (line.kind == TableLine::Kind::Event) {
            // The event's words across the row, narrower when they are long.
            const int from = nextShown(kNumber);
            const qreal room = right - columnStarts_[from] - 2 * pad;
            QFont shown = font;
            const qreal width = metrics.horizontalAdvance(line.cells[kDate]);
            if (width > room)
                shown.setPointSizeF(font.pointSizeF() * room / width);
            painter.setFont(shown);
            painter.drawText(QRectF(columnStarts_[from] + pad, lineTop, room, rowHeight_),
                             Qt::AlignLeft | Qt::AlignVCenter, line.cells[kDate]);
            painter.setFont(font);
        } else {
            if (line.kind == TableLine::Kind::Subtotal)
                painter.fillRect(QRectF(left, lineTop, right - left, rowHeight_), QColor(0xf2, 0xf2, 0xf2));
            for (int column = 0; column < kColumns; ++column) {
                if (!columnShown_[column] || line.cells[column].isEmpty())
                    continue;
                cell(column, lineTop, line.cells[column],
                     column == kDate ? Qt::AlignLeft : Qt::AlignRight);
            }
        }
        y += rowHeight_;
        painter.setPen(line.kind == TableLine::Kind::Subtotal ? rule : thin);
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        rules(lineTop, y, line.kind != TableLine::Kind::Event);
        ++drawn;
        return true;
    });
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
    // y is already below the header, so the rule goes a fifth of a line back up.
    painter.drawLine(QPointF(0, y - 0.2 * lineHeight_), QPointF(body_.width(), y - 0.2 * lineHeight_));
    painter.setPen(Qt::black);
    // Count is 0 or less when the section has no lines; the header then stands alone.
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
    // The total can be printed on the first page because the constructor has already counted the
    // pages.
    painter.drawText(footer_, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("%1 / %2").arg(page + 1).arg(pages_));
}

}  // namespace hensai
