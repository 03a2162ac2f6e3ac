// The listing box: a read-only view of a listing of any length. It makes
// only the lines it shows, scrolls by whole lines (pixel offsets would
// overflow long before 2^31 lines) and wraps a line wider than the box, or
// (a table's rows) scrolls sideways to it.
#pragma once

#include <QAbstractScrollArea>
#include <QAction>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "calc/views/computed_listing.h"
#include "ui/listing/listing_copy.h"

class QTextLayout;
class QTimer;

namespace hensai {

class ListingView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // `empty` is what the view shows with nothing to show; none is the
    // listing's header line, as at start.
    explicit ListingView(QWidget* parent = nullptr, std::shared_ptr<const LineSource> empty = nullptr);
    ~ListingView() override;

    // The listing shown; none shows the header line alone, as at start.
    void SetListing(std::shared_ptr<const ComputedListing> listing);
    const std::shared_ptr<const ComputedListing>& Listing() const { return listing_; }
    // Lines wider than the box scroll sideways instead of wrapping: a table's
    // rows each stay one line.
    void KeepLinesWhole();

    // Any lines made on demand, the yearly table's among them; none is `empty`.
    void SetLines(std::shared_ptr<const LineSource> lines);
    // Takes in the rows worked out since the last call.
    void Refresh();

    std::int64_t LineCount() const { return lineCount_; }
    QString Line(std::int64_t index) const;
    // Lines first .. first + count - 1, all among those shown.
    QStringList Lines(std::int64_t first, std::int64_t count) const;
    std::int64_t FirstVisibleLine() const;
    void ScrollToLine(std::int64_t line);

    using Position = ListingPosition;
    Position Cursor() const { return cursor_; }
    // What the view shows, for telling one listing from the next.
    const void* LinesShown() const { return lines_.get(); }
    // On the screen: a character's box (empty when its line is not shown),
    // and the place under a point.
    QRect CharacterRect(Position at) const;
    Position PositionAt(const QPoint& global) const;
    Position SelectionStart() const { return std::min(anchor_, cursor_); }
    Position SelectionEnd() const { return std::max(anchor_, cursor_); }
    bool HasSelection() const { return anchor_ != cursor_; }
    void Select(Position anchor, Position cursor);
    void SelectAll();
    // The selected lines joined by LF; raises ECopyTooLarge beyond kCopyLimit.
    QByteArray SelectedUtf8() const;
    QString SelectedText() const;
    // Puts the selected text on the clipboard; raises ECopyTooLarge.
    void Copy();
    // "表計算用にコピー": the selected lines, or all, as tab-separated records.
    void CopyForSpreadsheet();
    QString SpreadsheetText() const;

    // The whole text, lines joined by LF: for listings known to be small.
    QString toPlainText() const;

    // What the view says under its empty lines (the heading alone, before
    // the first press), greyed and wrapped; also its accessible description then.
    void SetEmptyHint(const QString& hint);

    // The lines are of terms changed since: drawn greyed, with `cue` as the
    // view's accessible description; an empty cue ends it.
    void SetStale(const QString& cue);

    // An action of the window's the menu offers after its own (印刷…).
    void AddMenuAction(QAction* action) { menuActions_.push_back(action); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Shown {
        std::int64_t index;
        std::unique_ptr<QTextLayout> layout;
        qreal top;     // in the viewport, text margin included
        qreal height;
    };

    qreal WrapWidth() const;
    // Where the text starts in the viewport: the margin, less the sideways scroll.
    qreal TextLeft() const;
    // Where the caret is drawn, in the viewport: a menu from the keyboard opens there.
    QPoint CaretPoint() const;
    std::unique_ptr<QTextLayout> LayOut(const QString& text) const;
    // The lines on screen from the first visible one down.
    std::vector<Shown> ShownLines() const;
    // The first of the lines ending with `last` that fit the viewport whole,
    // `last` itself at least.
    std::int64_t FirstLineFittingAbove(std::int64_t last) const;
    void UpdateScrollRange();
    Position HitTest(const QPointF& point) const;
    Position EndOfLine(std::int64_t line) const;
    void MoveCursor(Position to, bool extend);
    void EnsureCursorVisible();
    ListingSelection Selection() const;
    // Screen readers follow the caret and the selection.
    void NotifyCaret();
    // A selection made is offered for a middle click, as edit boxes do.
    void OfferSelection() const;
    // While the button is held outside the listing it keeps scrolling,
    // faster the farther away; the cursor follows the mouse.
    void DragScroll();
    void DragTo(const QPointF& point);

    std::vector<QAction*> menuActions_;
    bool wholeLines_ = false;
    QString staleCue_;
    QString emptyHint_;
    // The cue, or the hint while there is nothing to show.
    void Describe();
    std::shared_ptr<const ComputedListing> listing_;
    std::shared_ptr<const LineSource> empty_;
    std::shared_ptr<const LineSource> lines_;
    std::int64_t lineCount_ = 1;
    Position anchor_;
    Position cursor_;
    bool dragging_ = false;
    QPointF dragPoint_;
    QTimer* dragScroll_;
};

}  // namespace hensai
