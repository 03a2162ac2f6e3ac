// Copying from the listing: a selection's size known before any of its text
// is built, a large copy built off the GUI thread, and the text offered the
// way Qt's setText offers it (UTF8_STRING, STRING, TEXT, text/plain), on the
// clipboard and as the X11 primary selection.
#pragma once

#include <QClipboard>
#include <QString>
#include <QWidget>

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>
#include <string_view>

#include "calc/views/computed_listing.h"
#include "calc/number/errors.h"

namespace hensai {

// A copy would not fit the clipboard, which holds its text in memory.
class ECopyTooLarge : public Error {
public:
    ECopyTooLarge();
};

// The most text a copy may put on the clipboard, in UTF-8 bytes.
constexpr std::int64_t kCopyLimit = 64 * 1024 * 1024;

// A place in the listing's text: a line and a character offset in it.
struct ListingPosition {
    std::int64_t line = 0;
    int column = 0;
    auto operator<=>(const ListingPosition&) const = default;
};

// The text from `start` to `end`, lines joined by LF.
struct ListingSelection {
    std::shared_ptr<const LineSource> listing;  // none: the listing's header line alone
    ListingPosition start;
    ListingPosition end;
};

// Hands lines first .. first + count - 1 of a listing or table to
// onLine(bytes), as code page 932; no listing is the header line alone, as at start.
template <typename OnLine>
void ForEachListingLine(const LineSource* listing, std::int64_t first, std::int64_t count, OnLine&& onLine)
{
    if (listing != nullptr)
        listing->ForEachLine(first, count, onLine);
    else if (first == 0 && count > 0)
        onLine(MakeHeaderLine());
}

// A line of the listing, given as code page 932 bytes, as the view shows it.
QString ListingLineText(std::string_view cp932);

// The selection's size in UTF-8, each line measured without building the
// text; raises ECopyTooLarge beyond kCopyLimit.
std::int64_t CopiedSize(const ListingSelection& selection);

// The selection's text; set `stop` to end early (the text is then cut),
// `linesDone` counts the lines built.
QString BuildCopiedText(const ListingSelection& selection, const std::atomic<bool>* stop = nullptr,
                        std::atomic<std::int64_t>* linesDone = nullptr);

// Puts the selection on the clipboard: refused at once beyond the limit
// (ECopyTooLarge); a copy that runs past half a second shows its progress
// with 中止, which leaves the clipboard as it was.
void CopyToClipboard(QWidget* window, const ListingSelection& selection);

// The lines the selection touches, whole, or every line when nothing is
// selected, as tab-separated records for a spreadsheet: the CSV's heading,
// then a record per line with plain numbers. Raises ECopyTooLarge beyond
// kCopyLimit; `stop` ends it early.
QString BuildSpreadsheetText(const ListingSelection& selection, std::int64_t lineCount,
                             const std::atomic<bool>* stop = nullptr, std::atomic<std::int64_t>* linesDone = nullptr);

// Puts BuildSpreadsheetText on the clipboard, as CopyToClipboard does.
void CopyForSpreadsheet(QWidget* window, const ListingSelection& selection, std::int64_t lineCount);

// Offers the selection as the primary selection, for a middle click; its
// text is built only when a program asks for it.
void OfferAsPrimarySelection(const ListingSelection& selection);

}  // namespace hensai
