/*
 * Saves a listing piece by piece: the writer pulls text from a callback, which makes the next
 * piece and publishes the number of rows made as progress. A stop takes effect at the next piece,
 * through an exception that unwinds out of the writer and ends in the work function.
 */
#include "ui/listing_save.h"

#include <optional>
#include <utility>

#include "calc/listing_text.h"
#include "calc/records.h"
#include "save/listing_file.h"
#include "ui/background_task.h"

namespace hensai {

ListingSave::ListingSave(std::string path, std::shared_ptr<const ComputedListing> listing, ListingFormat format)
    : path_(std::move(path)), listing_(std::move(listing)), format_(format)
{
}

void ListingSave::Run(QWidget* window)
{
    const std::int64_t total = listing_ ? listing_->RowsDone() : 0;
    RunWithProgress(window, QStringLiteral("保存"), total, stop_, [this](std::atomic<std::int64_t>& rowsWritten) {
        std::optional<ListingText> text;
        if (listing_)
            text.emplace(listing_->Text(format_));
        std::string headerAlone =
            std::string(format_ == ListingFormat::Csv ? CsvHeaderLine() : MakeHeaderLine()) + "\r\n";
        try {
            WriteListingFile(path_, [&]() -> std::string_view {
                // Throwing leaves the writer by its error path, so a stopped save isn't taken for
                // a finished one.
                if (stop_)
                    throw SaveStopped();
                if (!text)
                    return std::exchange(headerAlone, std::string());
                const std::string_view piece = text->Next();
                rowsWritten.store(text->RowsMade(), std::memory_order_relaxed);
                return piece;
            });
        } catch (const SaveStopped&) {
        }
    });
}

}  // namespace hensai
