/*
 * Builds the steppers for the two repayment methods, reaches them through one variant, and fills
 * whole listings from them. A stepper holds the terms and the events, while the running figures
 * live in a ScheduleState that starts at row 1 and moves on row by row. Events fall between rows
 * and change that state; a prepayment lowers the balance and can end the schedule early.
 */
#include "calc/schedule.h"

namespace hensai {

namespace {

// The order in which both schedules fill a listing: emptied, the header,
// then each row as soon as it is worked out. An error leaves the lines added
// so far, and `state` after the last of them.
void FillListing(const ScheduleStepper& stepper, ScheduleState& state, Listing& listing)
{
    // Read once, so that all rows of a listing use the same separators.
    const Separators separators = CurrentSeparators();
    listing.Clear();
    listing.Add(MakeHeaderLine());
    // The end is exclusive: three payments give 4 here, and none gives 1, which leaves the header
    // alone.
    RunRows(stepper, state, RowCount(stepper) + 1,
            [&](const ListingRow& row) { listing.Add(MakeRowLine(row, separators).view()); });
}

}  // namespace

StepperBase::StepperBase(const LoanTerms& terms, std::vector<ScheduleEvent> events)
    : terms_(terms),
      rowCount_(terms.Kaisuu > 0 ? terms.Kaisuu : 0),
      events_(std::make_shared<const std::vector<ScheduleEvent>>(std::move(events)))
{
}

// An event after row 12 is due when the next row is 13. Just the front event is looked at, so the
// list must begin with the earliest.
ScheduleState StepperBase::StartWith(double payment, double rate) const
{
    ScheduleState state{1, {terms_.SyokaiNen, terms_.SyokaiTsuki}, terms_.Gankin, 0, payment, rate, rowCount_,
                        kNoEvent, 0};
    if (!events_->empty())
        state.eventAt = events_->front().afterRow + 1;
    return state;
}

// Repays no more than is left: 500,000 against a balance of 300,000 repays 300,000. If row 13 was
// next, row 12 becomes the last and the false result says that the loan is paid off.
bool ApplyPrepayment(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome)
{
    const double repaid = event.amount >= state.balance ? state.balance : event.amount;
    state.balance = Store(Sub(state.balance, repaid));
    state.total = Store(Add(state.total, repaid));
    outcome.repaid = repaid;
    outcome.balance = state.balance;
    outcome.total = state.total;
    if (state.balance == 0) {
        state.last = state.next - 1;
        return false;
    }
    return true;
}

ScheduleStepper MakeStepper(RepaymentMethod method, const LoanTerms& terms, std::vector<ScheduleEvent> events)
{
    if (method == RepaymentMethod::EqualPrincipal)
        return EqualPrincipalStepper(terms, std::move(events));
    return LevelPaymentStepper(terms, std::move(events));
}

// Brings a state up to date without reporting: the outcomes go to an empty callback and the
// changes to `state` remain.
void CatchUpEvents(const ScheduleStepper& stepper, ScheduleState& state)
{
    if (state.next >= state.eventAt)
        std::visit([&](const auto& method) { ApplyEvents(method, state, [](const EventOutcome&) {}); }, stepper);
}

std::int64_t RowCount(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.RowCount(); }, stepper);
}

const LoanTerms& TermsOf(const ScheduleStepper& stepper)
{
    // The written return type matters: a deduced one would copy the terms and leave the returned
    // reference dangling.
    return std::visit([](const auto& method) -> const LoanTerms& { return method.Terms(); }, stepper);
}

ScheduleState Start(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.Start(); }, stepper);
}

void MakeGankinKintou(LoanTerms& terms, Listing& listing)
{
    const ScheduleStepper stepper = EqualPrincipalStepper(terms);
    ScheduleState state = Start(stepper);
    // The stepper is built before the try block, so an error in its construction leaves
    // terms.Gankin as it was. An error in the rows stores the balance reached so far and passes
    // on.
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
