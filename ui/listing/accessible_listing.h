// The listing for assistive technology: a read-only document whose text is
// the listing's lines joined by LF, made on demand, with the caret and the
// selection of the view. The interface counts characters in an int, so its
// text is the lines up to kAccessibleLines; offsets are found from an index
// of where every block of lines starts, built as far as it is asked for.
#pragma once

#include <QAccessibleWidget>

#include <cstdint>
#include <vector>

namespace hensai {

class ListingView;

class AccessibleListing : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    static constexpr std::int64_t kAccessibleLines = 1'000'000;

    explicit AccessibleListing(ListingView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The offset where line `line` starts, and the line holding `offset`.
    std::int64_t OffsetOfLine(std::int64_t line) const;
    std::int64_t LineAt(std::int64_t offset) const;

private:
    ListingView* View() const;
    std::int64_t Lines() const;
    // Extends the index to cover `line`.
    void IndexUpTo(std::int64_t line) const;
    int OffsetOf(std::int64_t line, int column) const;

    // The offset of lines 0, kBlock, 2 kBlock, …, each line counting its LF.
    mutable std::vector<std::int64_t> blockOffsets_{0};
    mutable const void* indexed_ = nullptr;  // the lines the index was made for
};

}  // namespace hensai
