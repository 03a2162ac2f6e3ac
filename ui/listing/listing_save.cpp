/*
 * Picks a source of text, the listing's lines, its yearly table or a header alone, and feeds it to
 * the file writer from inside a progress task. The writer pulls: each call of the lambda looks at
 * stop_ first, then makes the next piece and reports the rows made so far. A stop travels as a
 * SaveStopped exception out through the writer and ends in Run.
 */
#include "ui/listing/listing_save.h"

#include <optional>
#include <utility>

#include "calc/text/listing_text.h"
#include "calc/text/records.h"
#include "calc/text/summary_text.h"
#include "calc/text/yearly_text.h"
#include "save/listing_file.h"
#include "ui/listing/background_task.h"

namespace hensai {

ListingSave::ListingSave(std::string path, std::shared_ptr<const ComputedListing> listing, ListingFormat format,
                         Content content)
    : path_(std::move(path)), listing_(std::move(listing)), format_(format), content_(content)
{
}

void ListingSave::Run(QWidget* window)
{
    const std::int64_t total = listing_ ? listing_->RowsDone() : 0;
    RunWithProgress(window, QStringLiteral("保存"), total, stop_, [this](std::atomic<std::int64_t>& rowsWritten) {
        std::optional<ListingText> text;
        std::optional<YearlyText> years;
        std::string headerAlone;
        if (content_ == Content::YearlyTable) {
            if (listing_)
                years.emplace(listing_->Stepper(), listing_->RowsToWrite(), format_, listing_->LineSeparators(),
                              listing_->Deduction(), listing_->Borrower().birth);
            else
                headerAlone = YearlyHeader(format_);
        } else if (listing_) {
            text.emplace(listing_->Text(format_));
        } else {
            headerAlone = std::string(format_ == ListingFormat::Csv ? CsvHeaderLine() : MakeHeaderLine()) + "\r\n";
        }
        // A stop is an expected end, so SaveStopped is caught here and the task returns normally;
        // the writer's own errors are not caught and leave the task.
        try {
            WriteListingFile(path_, [&]() -> std::string_view {
                if (stop_)
                    throw SaveStopped();
                if (years) {
                    const std::string_view piece = years->Next();
                    // rowsWritten carries only a count and no other data here is published through
                    // it, so relaxed order is enough.
                    rowsWritten.store(years->RowsMade(), std::memory_order_relaxed);
                    return piece;
                }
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
