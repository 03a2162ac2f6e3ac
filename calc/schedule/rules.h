// 5年ルール・125%ルール: variable-rate level payments as most Japanese
// contracts write them. A rate change leaves the payment P; every five years
// P is reviewed and may rise by at most a quarter; interest P cannot cover
// is carried as unpaid interest (未払利息), paid first and settled with the
// last payment. Until a rate change applies, the schedule is the plain one.
#pragma once

#include <algorithm>
#include <cstdint>

#include "calc/schedule/steppers.h"

namespace hensai {

// A row under the rules: the unpaid interest after it, and whether it is
// shown (it was above 0 before the row or is after it).
struct RulesListingRow : ListingRow {
    double unpaid = 0;
    bool unpaidShown = false;
    bool settles = false;     // the row pays all that is owed: the schedule ends with it
    bool byTheRules = false;  // made by the rules' own arithmetic, not the plain row's
};

class LevelWithRules {
public:
    LevelWithRules(const LoanTerms& terms, ScenarioEvents events);

    std::int64_t RowCount() const { return level_.RowCount(); }
    const std::vector<ScheduleEvent>& Events() const { return level_.Events(); }
    const std::vector<RatePath>& Paths() const { return level_.Paths(); }
    const ScenarioEvents& AllEvents() const { return level_.AllEvents(); }
    const std::shared_ptr<const ScenarioEvents>& SharedEvents() const { return level_.SharedEvents(); }
    const LoanTerms& Terms() const { return level_.Terms(); }
    // Rows between two reviews: five years.
    std::int64_t ReviewInterval() const { return reviewInterval_; }

    ScheduleState Start() const
    {
        ScheduleState state = level_.Start();
        state.riritsu = state.riritsuOfPayment = level_.Terms().Riritsu;
        return state;
    }
    RulesListingRow Row(const ScheduleState& state) const;
    void Advance(ScheduleState& state, const RulesListingRow& row) const
    {
        level_.Advance(state, row);
        if (row.byTheRules) [[unlikely]]
            AdvanceByTheRules(state, row);
    }
    void Apply(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome) const;

    // The plain level schedule, whose rows these are until a rate change
    // applies, and after it while nothing is unpaid and no row settles.
    const LevelPaymentStepper& Plain() const { return level_; }
    // The end (before `stop`) of the rows from state.next that are surely
    // the plain schedule's own; state.next when the next row may not be.
    std::int64_t PlainRowsEnd(const ScheduleState& state, std::int64_t stop) const;

    // After row state.next − 1 and its events: the review due there, if
    // any, handed to onReview as an outcome.
    template <typename OnReview>
    void Review(ScheduleState& state, OnReview&& onReview) const;
    // The row before which the next review may fall, or kNoEvent.
    std::int64_t NextReviewAt(const ScheduleState& state) const
    {
        // Only a changed rate or a capped review makes the next review be held.
        if (!state.rulesApplied || (state.riritsu == state.riritsuOfPayment && !state.lastReviewCapped))
            return kNoEvent;
        const std::int64_t k = state.next - 1;
        const std::int64_t review = (k / reviewInterval_ + 1) * reviewInterval_;
        return review < state.last ? review + 1 : kNoEvent;
    }

private:
    // What a row made by the rules leaves: the unpaid interest, an early
    // end, and whether the next rows may be plain ones.
    void AdvanceByTheRules(ScheduleState& state, const RulesListingRow& row) const;
    // Works out the review after row k, the review and its outcome filled
    // in; false when none is held.
    bool ReviewAfter(ScheduleState& state, ScheduleEvent& review, EventOutcome& outcome) const;
    // The rules' own arithmetic, for a row that owes unpaid interest, owes
    // more interest than P, or may settle.
    RulesListingRow RowWithUnpaid(const ScheduleState& state) const;

    LevelPaymentStepper level_;
    std::int64_t reviewInterval_;
};

[[gnu::always_inline]] inline RulesListingRow LevelWithRules::Row(const ScheduleState& state) const
{
    RulesListingRow row = level_.RowAs<RulesListingRow>(state);
    // Under the rules with nothing unpaid (and amounts small enough to add
    // exactly in double) a row whose interest P covers is the plain one
    // unless it settles: it owes B + I, no more than P exactly when the
    // balance after it is not above 0.
    if (state.rulesApplied && !(state.plainUnderRules && row.interest <= state.payment && row.balance > 0))
        [[unlikely]]
        return RowWithUnpaid(state);
    return row;
}

template <typename OnReview>
void LevelWithRules::Review(ScheduleState& state, OnReview&& onReview) const
{
    ScheduleEvent review{ScheduleEvent::Kind::Review, {}, state.next - 1, 0, PrepaymentMode::Shorten, {}, 0};
    EventOutcome outcome{&review, true, 0, state.total, state.balance, state.payment, state.last};
    if (ReviewAfter(state, review, outcome))
        onReview(outcome);
}

}  // namespace hensai
