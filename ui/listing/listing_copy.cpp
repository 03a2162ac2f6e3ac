/*
 * Turns a selection of listing lines into clipboard text, either as it is displayed or as
 * tab-separated records for a spreadsheet. Lines arrive as code page 932 bytes and are converted
 * one by one, with a shortcut for pure ASCII. The two copy commands build their text inside
 * RunWithProgress, then set the clipboard on the calling thread unless the user stopped the work.
 * The primary selection only stores the selection and builds its text on request. Sizes are held
 * to kCopyLimit, beyond which ECopyTooLarge is raised.
 */
#include "ui/listing/listing_copy.h"

#include <QApplication>
#include <QMimeData>

#include <algorithm>

#include "calc/text/cp932.h"
#include "calc/text/records.h"
#include "ui/listing/background_task.h"

namespace hensai {

namespace {

// The shortest line a copy may hold, its LF included.
std::int64_t ShortestCopiedLine(const ListingSelection& selection)
{
    return (selection.listing ? selection.listing->ShortestLine() : 67) + 1;
}

bool IsAscii(std::string_view line)
{
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the test.
    return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::int64_t LineCount(const ListingSelection& selection)
{
    return selection.end.line - selection.start.line + 1;
}

// Hands the selected lines, as code page 932 bytes, to onLine(index, bytes).
template <typename OnLine>
void ForEachSelectedLine(const ListingSelection& selection, OnLine&& onLine)
{
    std::int64_t index = selection.start.line;
    ForEachListingLine(selection.listing.get(), selection.start.line, LineCount(selection),
                       [&](std::string_view line) { onLine(index++, line); });
}

// The part of a line the selection takes: all of it but at either end.
QStringView SelectedPart(const ListingSelection& selection, std::int64_t index, const QString& text)
{
    // Columns count characters of the converted text, not bytes, so the caller must convert the
    // line first. Within a single line both tests apply: columns 2 to 5 take three characters.
    const int from = index == selection.start.line ? selection.start.column : 0;
    const int to = index == selection.end.line ? selection.end.column : static_cast<int>(text.size());
    return QStringView(text).mid(from, std::max(0, to - from));
}

// The selection's text, built when a program asks for it: for the
// primary selection, which is offered at every selection made.
class SelectionOnDemand : public QMimeData {
public:
    // Keeps its own copy, so a later request is answered for the selection as it was when offered.
    explicit SelectionOnDemand(ListingSelection selection) : selection_(std::move(selection)) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/plain"); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (type != QLatin1String("text/plain"))
            return {};
        try {
            // BuildCopiedText has no limit of its own, so the size is checked first; a selection
            // that is too large yields no data.
            CopiedSize(selection_);
        } catch (const ECopyTooLarge&) {
            return {};
        }
        return BuildCopiedText(selection_);
    }

private:
    ListingSelection selection_;
};

}  // namespace

ECopyTooLarge::ECopyTooLarge() : Error("コピーする範囲が大きすぎます") {}

QString ListingLineText(std::string_view line)
{
    // ASCII bytes are the same in Latin-1, which avoids the conversion through UTF-8 for such
    // lines.
    if (IsAscii(line))
        return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    return QString::fromStdString(Cp932ToUtf8(line));
}

// Counts the UTF-8 bytes of the text that BuildCopiedText would make, without building it. A lower
// bound from the line count comes first, so a hopelessly large selection is refused without
// reading its lines.
std::int64_t CopiedSize(const ListingSelection& selection)
{
    if (selection.start >= selection.end)
        return 0;
    // Every line but the two partial ones is whole.
    if ((LineCount(selection) - 2) * ShortestCopiedLine(selection) > kCopyLimit)
        throw ECopyTooLarge();
    // Three lines are joined by two LFs; the last line gets none.
    std::int64_t size = LineCount(selection) - 1;  // the LFs
    ForEachSelectedLine(selection, [&](std::int64_t index, std::string_view line) {
        if (index == selection.start.line || index == selection.end.line)
            size += SelectedPart(selection, index, ListingLineText(line)).toUtf8().size();
        else
            size += static_cast<std::int64_t>(IsAscii(line) ? line.size() : Cp932ToUtf8(line).size());
        // Checked at each line, so that the walk ends as soon as the limit is passed.
        if (size > kCopyLimit)
            throw ECopyTooLarge();
    });
    return size;
}

// Callers check CopiedSize first, and must drop the result when stop was set, since the text is
// then cut short.
QString BuildCopiedText(const ListingSelection& selection, const std::atomic<bool>* stop,
                        std::atomic<std::int64_t>* linesDone)
{
    QString text;
    if (selection.start >= selection.end)
        return text;
    // Rows are ASCII: one character a byte.
    text.reserve(static_cast<qsizetype>(std::min(LineCount(selection) * ShortestCopiedLine(selection), kCopyLimit)));
    ForEachSelectedLine(selection, [&](std::int64_t index, std::string_view line) {
        // The callback cannot end the walk; after a stop the remaining lines are merely skipped.
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return;
        // The LF goes before each line but the first, so none trails, in agreement with
        // CopiedSize.
        if (index > selection.start.line)
            text += QLatin1Char('\n');
        if (index == selection.start.line || index == selection.end.line)
            text += SelectedPart(selection, index, ListingLineText(line));
        else if (IsAscii(line))
            text += QLatin1StringView(line.data(), static_cast<qsizetype>(line.size()));
        else
            text += ListingLineText(line);
        if (linesDone != nullptr)
            linesDone->store(index - selection.start.line + 1, std::memory_order_relaxed);
    });
    return text;
}

void CopyToClipboard(QWidget* window, const ListingSelection& selection)
{
    if (selection.start >= selection.end)
        return;
    std::atomic<bool> stop{false};
    QString text;
    RunWithProgress(window, QStringLiteral("コピー"), LineCount(selection), stop,
                    [&](std::atomic<std::int64_t>& linesDone) {
                        // Sizing runs on the worker too, as it reads the lines. ECopyTooLarge
                        // comes back out of RunWithProgress to this function's caller, and the
                        // clipboard keeps what it had.
                        CopiedSize(selection);
                        text = BuildCopiedText(selection, &stop, &linesDone);
                    });
    if (!stop)
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString BuildSpreadsheetText(const ListingSelection& selection, std::int64_t lineCount, const std::atomic<bool>* stop,
                             std::atomic<std::int64_t>* linesDone)
{
    // An empty selection means the whole listing. Otherwise whole lines are taken, whatever the
    // columns of the two ends.
    const bool whole = selection.start >= selection.end;
    // The heading's names lead, whatever is selected.
    const std::int64_t first = whole ? 1 : std::max<std::int64_t>(1, selection.start.line);
    const std::int64_t last = whole ? lineCount - 1 : selection.end.line;
    constexpr std::int64_t kShortestRecord = 16;  // a row's eight numbers and seven tabs, at least
    // Refuses on a lower bound before any record is made; add below then checks the real size in
    // bytes.
    if ((last - first + 1) * kShortestRecord > kCopyLimit)
        throw ECopyTooLarge();
    std::string records;
    const auto add = [&](std::string_view record) {
        records.append(record);
        records.push_back('\n');
        if (static_cast<std::int64_t>(records.size()) > kCopyLimit)
            throw ECopyTooLarge();
    };
    const LineSource* lines = selection.listing.get();
    if (lines != nullptr)
        lines->ForEachRecord(0, 1, add);
    else
        add(CsvHeaderLine());
    std::int64_t done = 0;
    if (lines != nullptr && last >= first) {
        lines->ForEachRecord(first, last - first + 1, [&](std::string_view record) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed))
                return;
            add(record);
            if (linesDone != nullptr)
                linesDone->store(++done, std::memory_order_relaxed);
        });
    }
    // Fields hold no comma, tab or quote: the CSV's commas become tabs.
    std::replace(records.begin(), records.end(), ',', '\t');
    // Replacing bytes before the conversion splits no character, since the comma's byte 0x2C does
    // not occur as the second byte of a code page 932 character.
    return ListingLineText(records);
}

void CopyForSpreadsheet(QWidget* window, const ListingSelection& selection, std::int64_t lineCount)
{
    std::atomic<bool> stop{false};
    QString text;
    // The total for the progress display follows the same rule as BuildSpreadsheetText: the
    // selected lines, or all of them when nothing is selected.
    const std::int64_t lines = selection.start < selection.end ? LineCount(selection) : lineCount;
    RunWithProgress(window, QStringLiteral("表計算用にコピー"), lines, stop,
                    [&](std::atomic<std::int64_t>& linesDone) {
                        text = BuildSpreadsheetText(selection, lineCount, &stop, &linesDone);
                    });
    if (!stop)
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// The clipboard takes ownership of the data object. An empty selection offers nothing new and
// leaves the earlier offer in place, as does a platform without a primary selection.
void OfferAsPrimarySelection(const ListingSelection& selection)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection() && selection.start < selection.end)
        clipboard->setMimeData(new SelectionOnDemand(selection), QClipboard::Selection);
}

}  // namespace hensai
