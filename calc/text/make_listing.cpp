/*
 * Sends a schedule's header and rows to a Listing through one routine, which both public functions
 * call with their own stepper and state.
 */
#include "calc/text/make_listing.h"

namespace hensai {

namespace {

// An error leaves the lines added so far, and `state` after the last of them.
void FillListing(const ScheduleStepper& stepper, ScheduleState& state, Listing& listing)
{
    // Read once, so all rows of a listing use the same separators.
    const Separators separators = CurrentSeparators();
    listing.Clear();
    listing.Add(MakeHeaderLine());
    RunRows(stepper, state, RowCount(stepper) + 1,
            [&](const ListingRow& row) { listing.Add(MakeRowLine(row, separators).view()); });
}

}  // namespace

void MakeGankinKintou(LoanTerms& terms, Listing& listing)
{
    const ScheduleStepper stepper = EqualPrincipalStepper(terms);
    ScheduleState state = Start(stepper);
    try {
        FillListing(stepper, state, listing);
    } catch (...) {
        // The balance reached is stored on failure too, before the error goes on to the caller.
        terms.Gankin = state.balance;
        throw;
    }
    terms.Gankin = state.balance;
}

void MakeGanriKintou(const LoanTerms& terms, Listing& listing)
{
    const ScheduleStepper stepper = LevelPaymentStepper(terms);
    ScheduleState state = Start(stepper);
    FillListing(stepper, state, listing);
}

}  // namespace hensai
