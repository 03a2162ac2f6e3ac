// A schedule: the stepper of its method (with its events, or with a bonus
// part) and the loops that run it, a row at a time, from any state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "calc/schedule/bonus.h"
#include "calc/schedule/rules.h"
#include "calc/schedule/steppers.h"

namespace hensai {

using ScheduleStepper = std::variant<EqualPrincipalStepper, LevelPaymentStepper, WithBonus<EqualPrincipalStepper>,
                                     WithBonus<LevelPaymentStepper>, LevelWithRules>;

RepaymentMethod MethodOf(const ScheduleStepper& stepper);
// The bonus part's terms, when there is one.
const BonusPlan* BonusOf(const ScheduleStepper& stepper);
// Whether the scenario has events or rise paths.
bool HasEvents(const ScheduleStepper& stepper);
// Whether the schedule follows the 5-year and 125 % rules.
bool UnderRules(const ScheduleStepper& stepper);
// Under the rules, whether a rate change applies (before it none of the
// rules shows): the rows are run up to the first rate change to find out.
bool RateChangeApplies(const ScheduleStepper& stepper);

ScheduleStepper MakeStepper(RepaymentMethod method, const LoanTerms& terms, ScenarioEvents events = {});

std::int64_t RowCount(const ScheduleStepper& stepper);
const LoanTerms& TermsOf(const ScheduleStepper& stepper);
ScheduleState Start(const ScheduleStepper& stepper);
// The rate in force in `state` as a decimal.
RateDecimal RateInForce(const ScheduleStepper& stepper, const ScheduleState& state);

// A prepayment's first steps, for both schedules: repays the amount, or the
// balance when that is less; false when nothing is left, which ends the
// schedule at this row.
bool ApplyPrepayment(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome);

// 期間短縮型（返済額据置）, for both schedules: the whole balance when the
// amount covers it (the rows still to come all dropped), else what
// dropRows(amount) drops; false, the event skipped, when that is nothing.
template <typename DropRows>
bool KeepPayment(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome, DropRows&& dropRows)
{
    if (event.amount >= state.balance) {
        outcome.rowsDropped = state.last - (state.next - 1);
        ApplyPrepayment(event, state, outcome);
        return true;
    }
    const double covered = dropRows(event.amount);
    if (covered == 0) {
        outcome.skipReason = SkipReason::BelowNextPrincipal;
        return false;
    }
    state.total = Store(Add(state.total, covered));
    outcome.repaid = covered;
    outcome.total = state.total;
    outcome.balance = state.balance;
    return true;
}

// Raises the error of an event's arithmetic with the event's name before its
// message ("金利変更 2005/10: 0 による浮動小数点数除算").
[[noreturn]] void RaiseForEvent(const Error& error, const ScheduleEvent& event);

// What applies next among the events and the rise paths' changes: by row,
// and as given within a row (a stress rise after the rest).
constexpr std::size_t kNoPath = static_cast<std::size_t>(-1);
struct NextEvent {
    std::int64_t row;  // the row after which it applies
    std::size_t path;  // the path whose change it is; kNoPath for the event at state.nextEvent
};
std::optional<NextEvent> NextEventOf(const ScenarioEvents& events, const ScheduleState& state);

// A path's change as a rate change, dated and placed; a skipped one keeps
// the step as its text.
ScheduleEvent RiseEvent(const RatePath& path, std::int64_t change);
// The rate the change puts in force: the rate in force plus the step, held
// at the limit, as the event's text, value and decimal; false when that does
// not move the rate the way the step points. Raises EIntOverflow when the
// sum needs more than 19 digits.
bool RiseRate(const ScenarioEvents& events, const RatePath& path, const ScheduleState& state, ScheduleEvent& event);

// The rate in force as a decimal.
RateDecimal DecimalOf(const ScenarioEvents& events, const CompactRate& rate);

// Applies one event after the row before state.next, or skips it at the
// last row or after it, and hands its outcome to onEvent.
template <typename Method, typename OnEvent>
void ApplyEvent(const Method& method, const ScheduleEvent& event, ScheduleState& state, OnEvent& onEvent)
{
    EventOutcome outcome{&event, false, 0, state.total, state.balance, state.payment, state.last};
    // At the last row or after it there is nothing left to change.
    if (event.afterRow < state.last) {
        try {
            method.Apply(event, state, outcome);
        } catch (const Error& error) {
            RaiseForEvent(error, event);
        }
        if (outcome.applied &&
            (event.kind == ScheduleEvent::Kind::RateChange || event.kind == ScheduleEvent::Kind::Refinance))
            state.rateInForce = event.decimal;
    }
    onEvent(outcome);
}

// Applies the events due before state.next, handing each outcome to
// onEvent (at the last row or after it, skipped).
template <typename Method, typename OnEvent>
void ApplyEvents(const Method& method, ScheduleState& state, OnEvent&& onEvent)
{
    const ScenarioEvents& all = method.AllEvents();
    for (;;) {
        const std::optional<NextEvent> next = NextEventOf(all, state);
        if (!next || next->row >= state.next)
            break;
        if (next->path == kNoPath) {
            ApplyEvent(method, all.events[state.nextEvent++], state, onEvent);
            continue;
        }
        const RatePath& path = all.paths[next->path];
        ScheduleEvent event = RiseEvent(path, state.pathChanges[next->path]++);
        if (event.afterRow < state.last) {
            bool moves = false;
            try {
                moves = RiseRate(all, path, state, event);
            } catch (const Error& error) {
                RaiseForEvent(error, event);
            }
            // A limit reached: neither this change nor the path's later ones.
            if (!moves) {
                state.pathChanges[next->path] = path.changes;
                continue;
            }
        }
        ApplyEvent(method, event, state, onEvent);
    }
    const std::optional<NextEvent> next = NextEventOf(all, state);
    state.eventAt = next ? next->row + 1 : kNoEvent;
    // Under the 5-year rules a review follows a row's events every five years.
    if constexpr (requires { method.NextReviewAt(state); }) {
        method.Review(state, onEvent);
        state.eventAt = std::min(state.eventAt, method.NextReviewAt(state));
    }
}

// A display of how far a long piece of work has come: while one is in scope,
// every run of rows on its thread tells it the rows made, a stretch at a
// time, and the work says beforehand how many rows its runs will make in all
// (Expect; nothing without a display in scope).
class RowProgress {
public:
    using Show = std::function<void(std::int64_t done, std::int64_t all)>;
    explicit RowProgress(Show show);
    ~RowProgress();
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    static void Expect(std::int64_t rows);
    // The display in scope on this thread, if any.
    static RowProgress* Current();
    void Made(std::int64_t rows);

    // The rows a watched run makes between two words to its display.
    static constexpr std::int64_t kStretch = 1 << 20;

private:
    Show show_;
    std::int64_t done_ = 0;
    std::int64_t all_ = 0;
    RowProgress* outer_;
};

// Computes the rows from state.next up to but not including `end` (and not
// past the last row), calling onRow(row) for each before stepping past it,
// then applying the events after it, for as long as keepGoing() says so.
// Once the schedule has ended, the events after rows it never made are left
// in `state` (EventsLeft). An error leaves `state` after the last row handed
// to onRow.
template <typename KeepGoing, typename OnRow, typename OnEvent>
void RunRowsWhile(const ScheduleStepper& stepper, ScheduleState& state, std::int64_t end, KeepGoing&& keepGoing,
                  OnRow&& onRow, OnEvent&& onEvent)
{
    RowProgress* const progress = RowProgress::Current();
    std::visit(
        [&](const auto& method) {
            for (;;) {
                // Between events the loop is the plain schedule's own; watched,
                // it goes a stretch at a time.
                const std::int64_t from = state.next;
                const std::int64_t due = std::min({end, state.last + 1, state.eventAt});
                const std::int64_t stop = progress != nullptr ? std::min(due, from + RowProgress::kStretch) : due;
                try {
                    while (state.next < stop && keepGoing()) {
                        // Under the 5-year rules, rows the payment surely
                        // covers are the plain schedule's own: run as such.
                        if constexpr (requires { method.PlainRowsEnd(state, stop); }) {
                            const std::int64_t plainEnd = method.PlainRowsEnd(state, stop);
                            if (plainEnd > state.next) {
                                const LevelPaymentStepper& plain = method.Plain();
                                do {
                                    const ListingRow row = plain.Row(state);
                                    onRow(row);
                                    plain.Advance(state, row);
                                } while (state.next < plainEnd && keepGoing());
                                continue;
                            }
                        }
                        const auto row = method.Row(state);
                        onRow(row);
                        method.Advance(state, row);
                        // A row that settles the loan early is its last.
                        if constexpr (requires { row.settles; }) {
                            if (row.settles) [[unlikely]]
                                break;
                        }
                    }
                } catch (const EIntOverflow&) {
                    // The date could not step on past the row: its events
                    // still follow it, before the error ends the schedule.
                    if (state.next >= state.eventAt)
                        ApplyEvents(method, state, onEvent);
                    throw;
                }
                if (progress != nullptr) {
                    progress->Made(state.next - from);
                    if (state.next == stop && stop < due)
                        continue;
                }
                if (state.next < state.eventAt || state.next >= end || state.next > state.last)
                    break;
                ApplyEvents(method, state, onEvent);
            }
            // Ended: the events due after the last row are skipped here;
            // the later ones stay in the state, for EventsLeft.
            if (state.next > state.last) {
                const std::optional<NextEvent> next = NextEventOf(method.AllEvents(), state);
                if (next && next->row < state.next)
                    ApplyEvents(method, state, onEvent);
            }
        },
        stepper);
}

// Once a schedule has ended, every event and rise path's change it had not
// come to is skipped: a run leaves them in its state, and this hands them on
// in the order they would have applied, from where each stands rather than
// as a list, since one path may leave billions.
class EventsLeft {
public:
    EventsLeft() = default;
    // Those `state` left, none while its schedule has not ended.
    EventsLeft(const ScheduleStepper& stepper, const ScheduleState& state);

    std::int64_t Count() const;
    // Steps past `count` of them at once, by the paths' arithmetic.
    void Skip(std::int64_t count);
    // The next one as a skipped event's outcome, and past it; null once
    // none is left. Valid until the next call.
    const EventOutcome* Next();
    // The stress rise, when it is among them.
    std::optional<ScheduleEvent> StressRise() const;

private:
    std::shared_ptr<const ScenarioEvents> events_;
    ScheduleState state_{};
    // The path change Next made last, and its path's index.
    ScheduleEvent change_{};
    std::size_t changePath_ = kNoPath;
    EventOutcome outcome_{};
};

// Applies the events due before state.next that a run ending there left:
// before a row is made from the state directly.
void CatchUpEvents(const ScheduleStepper& stepper, ScheduleState& state);

template <typename KeepGoing, typename OnRow>
void RunRowsWhile(const ScheduleStepper& stepper, ScheduleState& state, std::int64_t end, KeepGoing&& keepGoing,
                  OnRow&& onRow)
{
    RunRowsWhile(stepper, state, end, keepGoing, onRow, [](const EventOutcome&) {});
}

template <typename OnRow>
void RunRows(const ScheduleStepper& stepper, ScheduleState& state, std::int64_t end, OnRow&& onRow)
{
    RunRowsWhile(stepper, state, end, [] { return true; }, onRow);
}

}  // namespace hensai
