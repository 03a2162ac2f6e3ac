/*
 * Presents the view's lines as one flat text by translating between the interface's character
 * offsets and the view's lines and columns. LineAt turns an offset into a line and OffsetOf turns
 * a line and column back into an offset; the methods for text, caret, selection and geometry are
 * built on this pair. Both rest on blockOffsets_, a running sum of line lengths that IndexUpTo
 * extends on request and starts afresh when the view shows other lines. That index changes inside
 * const methods and has no lock, so calls must not overlap across threads.
 */
#include "ui/listing/accessible_listing.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

#include "ui/listing/listing_view.h"

namespace hensai {

namespace {

// Lines per index entry: at 1,000,000 lines the index holds 245 entries, and a lookup within the
// indexed part reads less than two blocks of line texts.
constexpr std::int64_t kBlock = 4096;

}  // namespace

AccessibleListing::AccessibleListing(ListingView* view) : QAccessibleWidget(view, QAccessible::Document) {}

void* AccessibleListing::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer, so the cast must pick the text interface's own base,
    // whose address can differ from that of this under multiple inheritance.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State AccessibleListing::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

// The cast holds because the constructor accepts nothing but a ListingView.
ListingView* AccessibleListing::View() const { return static_cast<ListingView*>(widget()); }

// With 1,500,000 lines in the view this gives 1,000,000; offsets are worked out against this
// capped count, not the view's own.
std::int64_t AccessibleListing::Lines() const { return std::min(View()->LineCount(), kAccessibleLines); }

void AccessibleListing::IndexUpTo(std::int64_t line) const
{
    // A new press makes new lines: the index starts again. Lines once made
    // never change, so the index of a listing still growing stays right.
    if (indexed_ != View()->LinesShown()) {
        indexed_ = View()->LinesShown();
        blockOffsets_.assign(1, 0);
    }
    const std::int64_t wanted = std::min(line, Lines()) / kBlock;
    while (static_cast<std::int64_t>(blockOffsets_.size()) - 1 < wanted) {
        const std::int64_t first = static_cast<std::int64_t>(blockOffsets_.size() - 1) * kBlock;
        std::int64_t offset = blockOffsets_.back();
        for (const QString& text : View()->Lines(first, kBlock))
            offset += text.size() + 1;
        blockOffsets_.push_back(offset);
    }
}

std::int64_t AccessibleListing::OffsetOfLine(std::int64_t line) const
{
    line = std::clamp<std::int64_t>(line, 0, Lines());
    IndexUpTo(line);
    const std::int64_t block = std::min<std::int64_t>(line / kBlock, static_cast<std::int64_t>(blockOffsets_.size()) - 1);
    std::int64_t offset = blockOffsets_[static_cast<std::size_t>(block)];
    const std::int64_t from = block * kBlock;
    if (line > from) {
        for (const QString& text : View()->Lines(from, line - from))
            offset += text.size() + 1;
    }
    return offset;
}

std::int64_t AccessibleListing::LineAt(std::int64_t offset) const
{
    // The last block starting at or before the offset, then line by line.
    const std::int64_t lines = Lines();
    std::int64_t block = 0;
    for (;;) {
        // Indexes one block further at a time, so that an offset near the top does not cause the
        // texts of the whole listing to be made.
        IndexUpTo((block + 1) * kBlock);
        if (block + 1 >= static_cast<std::int64_t>(blockOffsets_.size()) ||
            blockOffsets_[static_cast<std::size_t>(block + 1)] > offset)
            break;
        ++block;
    }
    std::int64_t line = block * kBlock;
    std::int64_t start = blockOffsets_[static_cast<std::size_t>(block)];
    for (const QString& text : View()->Lines(line, std::min(kBlock, lines - line))) {
        if (offset < start + text.size() + 1 || line == lines - 1)
            return line;
        start += text.size() + 1;
        ++line;
    }
    // Reached for an offset past the end when the line count is an exact multiple of kBlock, since
    // the block then found has no lines; with no lines at all the answer is 0.
    return std::max<std::int64_t>(0, lines - 1);
}

int AccessibleListing::OffsetOf(std::int64_t line, int column) const
{
    // Added in 64 bits and capped after that, because a million lines averaging over 2147
    // characters would not fit an int.
    return static_cast<int>(std::min<std::int64_t>(OffsetOfLine(line) + column, INT_MAX));
}

// The lines ab and cd end at offset 6 with both LFs counted, so the text has 5 characters.
int AccessibleListing::characterCount() const
{
    // Every line but the last ends with its LF.
    return static_cast<int>(std::min<std::int64_t>(OffsetOfLine(Lines()) - 1, INT_MAX));
}

QString AccessibleListing::text(int startOffset, int endOffset) const
{
    if (endOffset <= startOffset)
        return {};
    const std::int64_t first = LineAt(startOffset);
    const std::int64_t firstOffset = OffsetOfLine(first);
    QString text;
    std::int64_t line = first;
    // Gathers whole lines until they reach endOffset, then cuts. For ab and cd, the range 1 to 4
    // gathers both lines with the LF between them and returns b, LF, c.
    while (firstOffset + text.size() < endOffset && line < Lines()) {
        if (line > first)
            text += QLatin1Char('\n');
        text += View()->Line(line++);
    }
    return text.mid(startOffset - firstOffset, endOffset - startOffset);
}

QString AccessibleListing::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    // An offset past the end falls on the last line, and the column is clamped below, so the range
    // stays within that line.
    const std::int64_t line = LineAt(offset);
    const int lineStart = OffsetOf(line, 0);
    const QString text = View()->Line(line);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary ||
        boundaryType == QAccessible::SentenceBoundary) {
        *startOffset = lineStart;
        *endOffset = lineStart + static_cast<int>(text.size());
        // Sentences and paragraphs are treated as lines here. The range leaves out the LF, so its
        // length matches the text returned.
        return text;
    }
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = characterCount();
        return this->text(0, *endOffset);
    }
    // Characters and words within the line.
    const int column = std::clamp(offset - lineStart, 0, static_cast<int>(text.size()));
    // On the LF the column equals the line's length, so a character request gives an empty range
    // there.
    int from = column;
    int to = std::min(column + 1, static_cast<int>(text.size()));
    if (boundaryType == QAccessible::WordBoundary) {
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
        words.setPosition(column);
        from = words.isAtBoundary() ? column : static_cast<int>(words.toPreviousBoundary());
        // toPreviousBoundary may have moved the finder, so it is put back before looking for the
        // word's end.
        words.setPosition(column);
        to = static_cast<int>(words.toNextBoundary());
        // The finder answers -1 when there is no boundary in that direction; the line's own ends
        // are used in its place.
        if (from < 0)
            from = 0;
        if (to < 0)
            to = static_cast<int>(text.size());
    }
    *startOffset = lineStart + from;
    *endOffset = lineStart + to;
    return text.mid(from, to - from);
}

QString AccessibleListing::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    int start = 0;
    int end = 0;
    textAtOffset(offset, boundaryType, &start, &end);
    // Nothing comes before a unit that starts at 0; the pair of -1 offsets tells the caller so.
    if (start <= 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // At a line's start, start - 1 is the LF of the line above, which LineAt counts to that line,
    // so a line request yields the whole previous line.
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString AccessibleListing::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    int start = 0;
    int end = 0;
    textAtOffset(offset, boundaryType, &start, &end);
    // Past the line's LF for lines.
    const int next = boundaryType == QAccessible::LineBoundary ? end + 1 : end;
    if (next >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(next, boundaryType, startOffset, endOffset);
}

int AccessibleListing::cursorPosition() const
{
    const ListingView::Position cursor = View()->Cursor();
    return OffsetOf(cursor.line, cursor.column);
}

void AccessibleListing::setCursorPosition(int position)
{
    const std::int64_t line = LineAt(position);
    // Both ends are the same position, so the caret moves and no text stays selected.
    View()->Select({line, position - OffsetOf(line, 0)}, {line, position - OffsetOf(line, 0)});
}

int AccessibleListing::selectionCount() const { return View()->HasSelection() ? 1 : 0; }

void AccessibleListing::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    // The view has a single selection, so 0 is the one valid index; other indexes get an empty
    // range.
    if (selectionIndex != 0 || !View()->HasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = OffsetOf(View()->SelectionStart().line, View()->SelectionStart().column);
    *endOffset = OffsetOf(View()->SelectionEnd().line, View()->SelectionEnd().column);
}

// The index is ignored because there is one selection to set. Each end is turned into a line and a
// column within that line.
void AccessibleListing::setSelection(int, int startOffset, int endOffset)
{
    const std::int64_t first = LineAt(startOffset);
    const std::int64_t last = LineAt(endOffset);
    View()->Select({first, startOffset - OffsetOf(first, 0)}, {last, endOffset - OffsetOf(last, 0)});
}

// Replaces the current selection, as the view cannot hold a second one.
void AccessibleListing::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

// Collapses the selection onto the caret, which keeps its place.
void AccessibleListing::removeSelection(int) { View()->Select(View()->Cursor(), View()->Cursor()); }

QRect AccessibleListing::characterRect(int offset) const
{
    const std::int64_t line = LineAt(offset);
    return View()->CharacterRect({line, offset - OffsetOf(line, 0)});
}

int AccessibleListing::offsetAtPoint(const QPoint& point) const
{
    const ListingView::Position at = View()->PositionAt(point);
    // A negative line from the view means no text at that point, passed on as -1.
    return at.line < 0 ? -1 : OffsetOf(at.line, at.column);
}

// Only the start counts: its line is brought into view, whatever the substring's length.
void AccessibleListing::scrollToSubstring(int startIndex, int) { View()->ScrollToLine(LineAt(startIndex)); }

QString AccessibleListing::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset + 1;
    return {};
}

}  // namespace hensai
