// Works out a listing on a thread of its own, so that the window stays
// responsive however many payments there are.
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "calc/views/computed_listing.h"

namespace hensai {

class ListingComputation : public QObject {
    Q_OBJECT

public:
    ListingComputation(const ScheduleStepper& stepper, const Separators& separators,
                       std::optional<DeductionPlan> deduction = std::nullopt, BorrowerFigures borrower = {});
    // Stops the work and waits for its thread.
    ~ListingComputation() override;
    ListingComputation(const ListingComputation&) = delete;
    ListingComputation& operator=(const ListingComputation&) = delete;

    std::shared_ptr<const ComputedListing> Listing() const { return listing_; }

    // Asks the work to stop where it is and waits until it has.
    void Stop();
    // Waits at most `limit` for the work to end; true when it has.
    bool WaitFinished(std::chrono::milliseconds limit) const;

signals:
    // The work has ended, by completing, failing or stopping.
    void finished();

private:
    std::shared_ptr<ComputedListing> listing_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace hensai
