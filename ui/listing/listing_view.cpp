/*
 * Draws a window onto a line source and turns keys, mouse and screen reader requests into a caret
 * and a selection over it. The vertical scroll bar's value is the index of the top line;
 * ShownLines lays out text from there down, and painting, hit testing and caret placing all work
 * from that same layout. anchor_ and cursor_ hold the selection as line and column, equal when
 * nothing is selected. lineCount_ is a snapshot of the source's length, renewed by SetLines and
 * Refresh, and the scroll range must be worked out again whenever it, the font or the box's size
 * changes.
 */
#include "ui/listing/listing_view.h"

#include <QAccessible>

#include "ui/listing/accessible_listing.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ui/application.h"

namespace hensai {

namespace {

// Room between the frame and the text, as a plain text box leaves.
constexpr qreal kMargin = 4;
// How often a drag held outside the listing scrolls it.
constexpr int kDragScrollMs = 50;

}  // namespace

ListingView::ListingView(QWidget* parent, std::shared_ptr<const LineSource> empty)
    : QAbstractScrollArea(parent), empty_(std::move(empty)), lines_(empty_)
{
    // Accessible factories belong to the whole application, so a static initialiser installs this
    // one with the first view and later views share it.
    static const bool accessible = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* view = qobject_cast<ListingView*>(object))
                return new AccessibleListing(view);
            // Null leaves objects of other classes to Qt's other factories.
            return nullptr;
        });
        return true;
    }();
    (void)accessible;
    // A bar that is there from the start keeps the viewport's width, and with it the wrapping, the
    // same when the number of lines grows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    dragScroll_ = new QTimer(this);
    dragScroll_->setInterval(kDragScrollMs);
    connect(dragScroll_, &QTimer::timeout, this, &ListingView::DragScroll);
    UpdateScrollRange();
}

ListingView::~ListingView() = default;

void ListingView::SetListing(std::shared_ptr<const ComputedListing> listing)
{
    // The copy must come before the move below. listing_ keeps the full type for Listing(), while
    // drawing goes through lines_.
    listing_ = listing;
    SetLines(std::move(listing));
}

// Positions and a drag under way refer to the old lines, so both are dropped with them.
void ListingView::SetLines(std::shared_ptr<const LineSource> lines)
{
    lines_ = lines ? std::move(lines) : empty_;
    // With no source at all the view still has one line, the header that ForEachListingLine
    // supplies.
    lineCount_ = lines_ ? lines_->LineCount() : 1;
    anchor_ = cursor_ = Position{};
    dragging_ = false;
    dragScroll_->stop();
    // Back to the top before the range is worked out, since UpdateScrollRange measures the widest
    // line from the first visible one.
    verticalScrollBar()->setValue(0);
    UpdateScrollRange();
    Describe();
}

// Until this is called, painting and keys keep to the old lineCount_, so lines added to the source
// meanwhile stay out of view and out of reach.
void ListingView::Refresh()
{
    const std::int64_t count = lines_ ? lines_->LineCount() : 1;
    if (count == lineCount_)
        return;
    const bool linesOnScreenChange = FirstVisibleLine() + verticalScrollBar()->pageStep() + 1 >= lineCount_;
    lineCount_ = count;
    UpdateScrollRange();
    if (linesOnScreenChange)
        viewport()->update();
}

// An index outside the listing gives an empty string, as Lines then returns an empty list.
QString ListingView::Line(std::int64_t index) const { return Lines(index, 1).value(0); }

QStringList ListingView::Lines(std::int64_t first, std::int64_t count) const
{
    QStringList lines;
    count = std::min(count, lineCount_ - first);
    if (first < 0 || count <= 0)
        return lines;
    lines.reserve(static_cast<qsizetype>(count));
    ForEachListingLine(lines_.get(), first, count, [&](std::string_view line) { lines << ListingLineText(line); });
    return lines;
}

std::int64_t ListingView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void ListingView::ScrollToLine(std::int64_t line)
{
    verticalScrollBar()->setValue(static_cast<int>(std::clamp<std::int64_t>(line, 0, verticalScrollBar()->maximum())));
}

// At least 1, so that a box narrower than its margins still gives the layout a positive width.
qreal ListingView::WrapWidth() const { return std::max<qreal>(1, viewport()->width() - 2 * kMargin); }

qreal ListingView::TextLeft() const { return kMargin - horizontalScrollBar()->value(); }

void ListingView::KeepLinesWhole()
{
    wholeLines_ = true;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateScrollRange();
}

namespace {

// An event's line ("    * 2006/8 繰上返済 …: 返済額 93,652, 最終回 107, …") is
// broken, where it is wider than the view, only after its ": " and ", ":
// a space there becomes a line separator, so the text keeps its length and
// every offset its character.
QString WithEventBreaks(const QString& text, qreal width, const QFontMetricsF& metrics)
{
    // Other lines, and events that fit, pass through unchanged and are left to the layout's own
    // wrapping.
    if (!text.startsWith(QStringLiteral("    *")) || metrics.horizontalAdvance(text) <= width)
        return text;
    QString broken = text;
    qsizetype lineStart = 0;
    qsizetype lastFit = -1;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const bool breakable = !end && text[i] == QLatin1Char(' ') &&
                               (text[i - 1] == QLatin1Char(',') || text[i - 1] == QLatin1Char(':'));
        if (!end && !breakable)
            continue;
        // Greedy: a break is made at the last candidate once the text up to the next one is too
        // wide. With candidates at 10, 20 and 30 and room for 22 characters, 30 is too far, so 20
        // becomes the break and the next row starts at 21. A piece with no earlier candidate in
        // its row stays as it is, for the layout to wrap anywhere.
        if (metrics.horizontalAdvance(text.mid(lineStart, i - lineStart)) > width && lastFit > lineStart) {
            broken[lastFit] = QChar::LineSeparator;
            lineStart = lastFit + 1;
        }
        if (breakable)
            lastFit = i;
    }
    return broken;
}

}  // namespace

// Painting, measuring and hit testing all lay lines out here, so heights and caret positions
// agree. The text keeps its length, so a column in the listing is also a position in the layout.
std::unique_ptr<QTextLayout> ListingView::LayOut(const QString& text) const
{
    auto layout = std::make_unique<QTextLayout>(
        wholeLines_ ? text : WithEventBreaks(text, WrapWidth(), QFontMetricsF(font())), font());
    QTextOption option;
    option.setWrapMode(wholeLines_ ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    // Rows are stacked by hand, since QTextLayout leaves placing each one to its caller. An
    // invalid line means the text is used up.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(WrapWidth());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

std::vector<ListingView::Shown> ListingView::ShownLines() const
{
    std::vector<Shown> shown;
    const qreal bottom = viewport()->height();
    // Never more lines than fit unwrapped.
    const std::int64_t most = static_cast<std::int64_t>(bottom / QFontMetricsF(font()).lineSpacing()) + 2;
    // A listing line always starts at the top of the view, never partway through; only the last
    // one shown may run past the bottom edge.
    const std::int64_t first = FirstVisibleLine();
    qreal top = kMargin;
    std::int64_t index = first;
    for (const QString& text : Lines(first, most)) {
        // Wrapped lines use up the height sooner than the estimate allows for, so the loop usually
        // has text left over when it ends here.
        if (top >= bottom)
            break;
        auto layout = LayOut(text);
        const qreal height = layout->boundingRect().height();
        shown.push_back({index++, std::move(layout), top, height});
        top += height;
    }
    return shown;
}

// Wrapped heights are known only after layout, so lines are measured one by one from `last`
// upwards.
std::int64_t ListingView::FirstLineFittingAbove(std::int64_t last) const
{
    const qreal room = viewport()->height() - 2 * kMargin;
    // Limits how many lines are built and laid out, so the cost depends on the box's height and
    // not on the listing's length. With room for 100 pixels and a spacing of 20, at most 6 lines
    // are fetched.
    const std::int64_t most = static_cast<std::int64_t>(room / QFontMetricsF(font()).lineSpacing()) + 1;
    const std::int64_t from = std::max<std::int64_t>(0, last - most + 1);
    const QStringList lines = Lines(from, last - from + 1);
    qreal used = 0;
    std::int64_t first = last;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        used += LayOut(*it)->boundingRect().height();
        if (used > room && first < last)
            break;
        first = last - (it - lines.rbegin());
    }
    return first;
}

void ListingView::UpdateScrollRange()
{
    const std::int64_t fitting = lineCount_ - FirstLineFittingAbove(lineCount_ - 1);
    // At most 2^31 - 1: the header and 2,147,483,647 rows, less one line shown.
    verticalScrollBar()->setRange(0, static_cast<int>(lineCount_ - fitting));
    verticalScrollBar()->setPageStep(static_cast<int>(std::max<std::int64_t>(fitting, 1)));
    if (!wholeLines_)
        return;
    // Sideways as far as the widest line on screen reaches: a table's rows are of one width.
    qreal widest = 0;
    for (const QString& line : Lines(FirstVisibleLine(), std::max<std::int64_t>(fitting, 1)))
        widest = std::max(widest, LayOut(line)->lineAt(0).naturalTextWidth());
    // Only the part beyond the box needs scrolling: a widest line of 900 in a width of 600 gives 0
    // to 300, and one that fits gives an empty range.
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(widest - WrapWidth()))));
    horizontalScrollBar()->setPageStep(static_cast<int>(WrapWidth()));
    horizontalScrollBar()->setSingleStep(static_cast<int>(QFontMetricsF(font()).averageCharWidth() * 2));
}

void ListingView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const Position start = SelectionStart();
    const Position end = SelectionEnd();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    // Lines of terms changed since are greyed, as a control that no longer applies.
    painter.setPen(palette().color(staleCue_.isEmpty() ? QPalette::Active : QPalette::Disabled, QPalette::Text));

    qreal bottom = kMargin;
    for (const Shown& line : ShownLines()) {
        bottom = line.top + line.height;
        QList<QTextLayout::FormatRange> selections;
        if (HasSelection() && start.line <= line.index && line.index <= end.line) {
            const int from = line.index == start.line ? start.column : 0;
            const int to = line.index == end.line ? end.column : static_cast<int>(line.layout->text().size());
            selections.append({from, to - from, selected});
        }
        const QPointF origin(TextLeft(), line.top);
        line.layout->draw(&painter, origin, selections);
        // The caret shows only with the focus, which is why both focus events repaint.
        if (hasFocus() && line.index == cursor_.line)
            line.layout->drawCursor(&painter, origin, cursor_.column);
    }
    // Needs lines_ to be null, so a view that was given an `empty` source does not draw the hint.
    if (!lines_ && !emptyHint_.isEmpty()) {
        // A line's height under the heading, as a note, not a line of the listing.
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const qreal gap = QFontMetricsF(font()).lineSpacing();
        painter.drawText(QRectF(kMargin, bottom + gap, WrapWidth(), viewport()->height() - bottom - gap),
                         Qt::TextWordWrap, emptyHint_);
    }
}

void ListingView::SetEmptyHint(const QString& hint)
{
    emptyHint_ = hint;
    Describe();
}

void ListingView::SetStale(const QString& cue)
{
    staleCue_ = cue;
    Describe();
}

// A stale cue takes precedence over the hint. Screen readers are told only when the words change,
// but the repaint is unconditional, as the text's colour and the hint depend on the same state.
void ListingView::Describe()
{
    const QString description = !staleCue_.isEmpty() ? staleCue_ : lines_ ? QString() : emptyHint_;
    if (description != accessibleDescription()) {
        setAccessibleDescription(description);
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
    viewport()->update();
}

// A new width changes the wrapping and a new height changes how many lines fit, so the range
// depends on both.
void ListingView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

// The scroll bar counts lines, not pixels, so the old picture cannot simply be shifted by the
// given distance; the viewport is drawn anew.
void ListingView::scrollContentsBy(int, int) { viewport()->update(); }

ListingView::Position ListingView::EndOfLine(std::int64_t line) const
{
    return {line, static_cast<int>(Line(line).size())};
}

// A point off the text still finds a place: above the first line it takes that line's first row,
// below the last shown line that line's last row. Only a view with no line shown gives the start
// of the listing.
ListingView::Position ListingView::HitTest(const QPointF& point) const
{
    const std::vector<Shown> shown = ShownLines();
    if (shown.empty())
        return {};
    for (const Shown& line : shown) {
        if (point.y() >= line.top + line.height && &line != &shown.back())
            continue;
        // A listing line may have several wrapped rows, so y is made relative to the line before
        // the row is looked for.
        const qreal y = std::max<qreal>(0, point.y() - line.top);
        for (int i = 0; i < line.layout->lineCount(); ++i) {
            const QTextLine row = line.layout->lineAt(i);
            if (y < row.y() + row.height() || i == line.layout->lineCount() - 1)
                return {line.index, row.xToCursor(point.x() - TextLeft())};
        }
    }
    return {};
}

// Does not scroll, so selecting everything leaves the view where it is. The positions are taken as
// given and must lie within the lines shown.
void ListingView::Select(Position anchor, Position cursor)
{
    anchor_ = anchor;
    cursor_ = cursor;
    OfferSelection();
    NotifyCaret();
    viewport()->update();
}

void ListingView::NotifyCaret()
{
    // Spares the work of finding text offsets when no assistive tool is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(this);
    if (accessible == nullptr || accessible->textInterface() == nullptr)
        return;
    // The events take plain character offsets, not a line and column, so these are asked of the
    // accessible object's text interface.
    QAccessibleTextCursorEvent caret(this, accessible->textInterface()->cursorPosition());
    QAccessible::updateAccessibility(&caret);
    if (HasSelection()) {
        int start = 0;
        int end = 0;
        accessible->textInterface()->selection(0, &start, &end);
        QAccessibleTextSelectionEvent selected(this, start, end);
        QAccessible::updateAccessibility(&selected);
    }
}

QRect ListingView::CharacterRect(Position at) const
{
    for (const Shown& line : ShownLines()) {
        if (line.index != at.line)
            continue;
        const QTextLine text = line.layout->lineForTextPosition(at.column);
        if (!text.isValid())
            break;
        const qreal left = TextLeft() + text.cursorToX(at.column);
        const qreal right = TextLeft() + text.cursorToX(at.column + 1);
        // At least one pixel wide, so that a place at the end of a line, with no character after
        // it, still has a box.
        const QRectF box(QPointF(left, line.top + text.y()), QPointF(std::max(right, left + 1), line.top + text.y() + text.height()));
        return QRect(viewport()->mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
    }
    return {};
}

ListingView::Position ListingView::PositionAt(const QPoint& global) const
{
    return HitTest(viewport()->mapFromGlobal(QPointF(global)));
}

void ListingView::SelectAll() { Select({}, EndOfLine(lineCount_ - 1)); }

// An unextended move takes the anchor along, which clears the selection; an extended one leaves it
// behind and offers the new selection. cursor_ is set first because the calls below read it.
void ListingView::MoveCursor(Position to, bool extend)
{
    cursor_ = to;
    if (!extend)
        anchor_ = to;
    else
        OfferSelection();
    NotifyCaret();
    EnsureCursorVisible();
    viewport()->update();
}

void ListingView::EnsureCursorVisible()
{
    if (wholeLines_) {
        // Sideways first: the caret's column within the box.
        const qreal x = LayOut(Line(cursor_.line))->lineAt(0).cursorToX(cursor_.column);
        QScrollBar* sideways = horizontalScrollBar();
        if (x < sideways->value())
            sideways->setValue(static_cast<int>(std::floor(x)));
        else if (x + 2 > sideways->value() + WrapWidth())
            sideways->setValue(static_cast<int>(std::ceil(x + 2 - WrapWidth())));
    }
    // A caret above the view brings its line to the top; one already whole on screen moves
    // nothing, so that stepping within the view does not scroll it.
    if (cursor_.line < FirstVisibleLine()) {
        ScrollToLine(cursor_.line);
        return;
    }
    const qreal bottom = viewport()->height() - kMargin;
    for (const Shown& line : ShownLines()) {
        if (line.index == cursor_.line && line.top + line.height <= bottom)
            return;
    }
    // Bring it to the bottom: as many lines before it as fit above it.
    ScrollToLine(FirstLineFittingAbove(cursor_.line));
}

void ListingView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        Application::RunHandler([this] { Copy(); });
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The event is built by hand with the Keyboard reason, which makes contextMenuEvent open
        // the menu at the caret.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, CaretPoint(), viewport()->mapToGlobal(CaretPoint()));
        contextMenuEvent(&menu);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool whole = event->modifiers() & Qt::ControlModifier;
    const std::int64_t last = lineCount_ - 1;
    const std::int64_t page = std::max(1, verticalScrollBar()->pageStep());
    Position to = cursor_;
    // Keeps the line within the listing and the column within the new line. Going from column 40
    // to a line of 25 characters gives column 25, and the move after that starts from 25.
    const auto toLine = [&](std::int64_t line) {
        to.line = std::clamp<std::int64_t>(line, 0, last);
        to.column = std::min(to.column, EndOfLine(to.line).column);
    };
    switch (event->key()) {
    // Left at column 0 goes on to the end of the line before, and Right at a line's end to the
    // start of the next; at either end of the listing the caret stays put.
    case Qt::Key_Left:
        if (to.column > 0)
            --to.column;
        else if (to.line > 0)
            to = EndOfLine(to.line - 1);
        break;
    case Qt::Key_Right:
        if (to.column < EndOfLine(to.line).column)
            ++to.column;
        else if (to.line < last)
            to = {to.line + 1, 0};
        break;
    case Qt::Key_Up:
        toLine(to.line - 1);
        break;
    case Qt::Key_Down:
        toLine(to.line + 1);
        break;
    case Qt::Key_PageUp:
        toLine(to.line - page);
        break;
    case Qt::Key_PageDown:
        toLine(to.line + page);
        break;
    case Qt::Key_Home:
        to = whole ? Position{} : Position{to.line, 0};
        break;
    case Qt::Key_End:
        to = EndOfLine(whole ? last : to.line);
        break;
    // Keys not handled here go to the base class, and the caret must not move for them, hence the
    // return before MoveCursor.
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    MoveCursor(to, extend);
}

void ListingView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave the selection alone, so a right click can open the menu with Copy still
    // applying to it.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    cursor_ = HitTest(event->position());
    // With Shift the old anchor stays, so the click extends the selection to the new place.
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = cursor_;
    viewport()->update();
}

void ListingView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    dragPoint_ = event->position();
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() > viewport()->height();
    // The first step is taken at once and the timer only repeats it; the check for a running timer
    // keeps further moves outside from adding steps of their own.
    if (outside && !dragScroll_->isActive()) {
        DragScroll();
        dragScroll_->start();
    } else if (!outside) {
        dragScroll_->stop();
    }
    DragTo(dragPoint_);
}

void ListingView::DragScroll()
{
    // A line a step just outside, one more for every line's height farther.
    const qreal beyond = dragPoint_.y() < 0 ? -dragPoint_.y() : dragPoint_.y() - viewport()->height();
    // The timer may still fire after the pointer is back inside or the drag has ended, so the step
    // checks for itself and stops it.
    if (!dragging_ || beyond <= 0) {
        dragScroll_->stop();
        return;
    }
    // With a line spacing of 20, a pointer 45 pixels outside scrolls 1 + 2 = 3 lines a step.
    const std::int64_t lines = 1 + static_cast<std::int64_t>(beyond / QFontMetricsF(font()).lineSpacing());
    ScrollToLine(FirstVisibleLine() + (dragPoint_.y() < 0 ? -lines : lines));
    DragTo(dragPoint_);
}

void ListingView::DragTo(const QPointF& point)
{
    // The height is held within the viewport, so a pointer outside picks the first or last line on
    // screen while its sideways position still counts.
    cursor_ = HitTest(QPointF(point.x(), std::clamp<qreal>(point.y(), 0, viewport()->height() - 1)));
    viewport()->update();
}

void ListingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    dragScroll_->stop();
    // Offered once at the end of the drag rather than at every move.
    OfferSelection();
}

void ListingView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Position at = HitTest(event->position());
    const QString text = Line(at.line);
    if (text.isEmpty())
        return;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    // A click past the last character counts as one on it, so that the search starts within the
    // text.
    words.setPosition(std::min<int>(at.column, static_cast<int>(text.size()) - 1));
    const qsizetype start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    words.setPosition(start);
    const qsizetype end = words.toNextBoundary();
    // With the drag ended, moving the mouse before the button is let go cannot change the word
    // just selected.
    dragging_ = false;
    dragScroll_->stop();
    Select({at.line, static_cast<int>(start)}, {at.line, static_cast<int>(end < 0 ? text.size() : end)});
}

void ListingView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // The key shown beside the entry is handled in keyPressEvent; this action lives only as long
    // as the menu.
    QAction* copy = menu.addAction(QStringLiteral("コピー"), [this] { Application::RunHandler([this] { Copy(); }); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
    menu.addAction(QStringLiteral("表計算用にコピー"),
                   [this] { Application::RunHandler([this] { CopyForSpreadsheet(); }); });
    QAction* all = menu.addAction(QStringLiteral("すべて選択"), [this] { SelectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    // The menu only borrows these actions and does not delete them when it closes. They are held
    // as plain pointers, so they must last as long as the view may open its menu.
    if (!menuActions_.empty()) {
        menu.addSeparator();
        for (QAction* action : menuActions_)
            menu.addAction(action);
    }
    // From the keyboard (the Menu key, Shift+F10) the menu opens at the caret.
    menu.exec(event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(CaretPoint())
                                                              : event->globalPos());
}

void ListingView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ListingView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ListingView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateScrollRange();
}

// Shares ownership of the lines, so a copy or an offered selection keeps its source alive after
// the view has moved on to another.
ListingSelection ListingView::Selection() const { return {lines_, SelectionStart(), SelectionEnd()}; }

void ListingView::OfferSelection() const
{
    // An empty selection is not offered, so a plain click leaves an earlier offer as it was.
    if (HasSelection())
        OfferAsPrimarySelection(Selection());
}

QByteArray ListingView::SelectedUtf8() const
{
    // Called for its exception alone: it measures the selection and raises ECopyTooLarge before
    // any text is built.
    CopiedSize(Selection());
    return BuildCopiedText(Selection()).toUtf8();
}

QString ListingView::SelectedText() const { return QString::fromUtf8(SelectedUtf8()); }

void ListingView::Copy() { CopyToClipboard(window(), Selection()); }

// The qualifier is needed, as the bare name would find this member, which takes no arguments.
void ListingView::CopyForSpreadsheet() { hensai::CopyForSpreadsheet(window(), Selection(), lineCount_); }

QString ListingView::SpreadsheetText() const { return BuildSpreadsheetText(Selection(), lineCount_); }

QPoint ListingView::CaretPoint() const
{
    for (const Shown& line : ShownLines()) {
        if (line.index != cursor_.line)
            continue;
        const QTextLine text = line.layout->lineForTextPosition(cursor_.column);
        // The foot of the caret, so that a menu opened there does not cover its row. When the
        // caret's line is off screen the loop ends without a match and the top left corner serves
        // instead.
        if (text.isValid())
            return QPointF(TextLeft() + text.cursorToX(cursor_.column), line.top + text.y() + text.height()).toPoint();
    }
    return QPoint(kMargin, kMargin);
}

QString ListingView::toPlainText() const { return Lines(0, lineCount_).join(QLatin1Char('\n')); }

}  // namespace hensai
