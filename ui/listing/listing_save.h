// Saving the listing shown, on a thread of its own: the lines are made
// afresh and streamed to the file, so a listing of any length is saved in
// bounded memory. A save that runs past half a second shows its progress
// with 中止; meanwhile the window takes no input.
#pragma once

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

#include "calc/views/computed_listing.h"

namespace hensai {

class ListingSave {
public:
    enum class Content { Listing, YearlyTable };

    // No listing: the header alone, as the window shows at start.
    ListingSave(std::string path, std::shared_ptr<const ComputedListing> listing, ListingFormat format,
                Content content = Content::Listing);

    // Writes the file and returns once it is written or stopped; raises
    // the writer's errors (EFCreateError, EWriteError).
    void Run(QWidget* window);

    // Stops a running save; the file is left as the writer leaves a stopped save.
    void Stop() { stop_ = true; }

private:
    std::string path_;
    std::shared_ptr<const ComputedListing> listing_;
    ListingFormat format_;
    Content content_;
    std::atomic<bool> stop_{false};
};

}  // namespace hensai
