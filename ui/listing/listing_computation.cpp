#include "ui/listing/listing_computation.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QMetaObject>

namespace hensai {

namespace {

constexpr int kBackgroundNice = 5;

}  // namespace

ListingComputation::ListingComputation(const ScheduleStepper& stepper, const Separators& separators,
                                       std::optional<DeductionPlan> deduction, BorrowerFigures borrower)
    : listing_(std::make_shared<ComputedListing>(stepper, separators, std::move(deduction), std::move(borrower)))
{
    thread_ = std::thread([this] {
        // Behind the window's own thread, which must answer at once even
        // when the work takes every processor.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
        listing_->Compute(stop_);
        // Delivered on the window's thread; dropped if this object is gone by then.
        QMetaObject::invokeMethod(this, &ListingComputation::finished, Qt::QueuedConnection);
    });
}

ListingComputation::~ListingComputation() { Stop(); }

void ListingComputation::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool ListingComputation::WaitFinished(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!listing_->Finished()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

}  // namespace hensai
