#include "calc/schedule.h"

namespace hensai {

namespace {

// The order in which both schedules fill a listing: emptied, the header,
// then each row as soon as it is worked out. An error leaves the lines added
// so far, and `state` after the last of them.
void FillListing(const ScheduleStepper& stepper, ScheduleState& state, Listing& listing)
{
    const Separators separators = CurrentSeparators();
    listing.Clear();
    listing.Add(MakeHeaderLine());
    RunRows(stepper, state, RowCount(stepper) + 1,
            [&](const ListingRow& row) { listing.Add(MakeRowLine(row, separators).view()); });
}

}  // namespace

ScheduleStepper MakeStepper(RepaymentMethod method, const LoanTerms& terms)
{
    if (method == RepaymentMethod::EqualPrincipal)
        return EqualPrincipalStepper(terms);
    return LevelPaymentStepper(terms);
}

std::int64_t RowCount(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.RowCount(); }, stepper);
}

ScheduleState Start(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.Start(); }, stepper);
}

void MakeGankinKintou(LoanTerms& terms, Listing& listing)
{
    const ScheduleStepper stepper = EqualPrincipalStepper(terms);
    ScheduleState state = Start(stepper);
    try {
        FillListing(stepper, state, listing);
    } catch (...) {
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
