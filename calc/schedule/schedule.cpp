/*
 * Builds the steppers' shared state, works out which event applies next, and answers questions
 * about a stepper whichever method it holds. A ScheduleState carries the progress: the next row,
 * the index of the next listed event, and for each rise path the number of changes already taken.
 * NextEventOf merges the sorted events and the paths from those counters without changing them;
 * its callers advance them. EventsLeft goes on from the same counters once a schedule has ended,
 * and RowProgress reports rows to the innermost display on the thread.
 */
#include "calc/schedule/schedule.h"

#include "calc/schedule/events.h"

#include "calc/number/errors.h"
#include "calc/terms/parse.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace hensai {

namespace {

// One pointer per thread: a run reports only to a display made on its own thread, and null means
// nobody is watching.
thread_local RowProgress* shownProgress = nullptr;

}  // namespace

// The display in scope before is kept in outer_ and put back by the destructor, so displays must
// end in the reverse order of their making, on the thread that made them.
RowProgress::RowProgress(Show show) : show_(std::move(show)), outer_(std::exchange(shownProgress, this)) {}

RowProgress::~RowProgress() { shownProgress = outer_; }

RowProgress* RowProgress::Current() { return shownProgress; }

void RowProgress::Expect(std::int64_t rows)
{
    if (shownProgress != nullptr)
        shownProgress->all_ += rows;
}

void RowProgress::Made(std::int64_t rows)
{
    done_ += rows;
    // A run that ends early (a prepayment, a break-even found) made fewer
    // rows than expected; one never shows more than all.
    show_(std::min(done_, all_), all_);
}

StepperBase::StepperBase(const LoanTerms& terms, ScenarioEvents events)
    : terms_(terms), rowCount_(terms.Kaisuu > 0 ? terms.Kaisuu : 0)
{
    // This has to come before the move below: KeptRate works with events.wideRates, and a kept
    // rate may refer to that list by index, as DecimalOf shows.
    startRate_ = KeptRate(terms.RiritsuDecimal, events.wideRates);
    // Shared and const, so that EventsLeft can hold the events itself instead of copying them or
    // relying on the stepper.
    events_ = std::make_shared<const ScenarioEvents>(std::move(events));
    // A bound on the rows, not their number: a refinance's new loan may run
    // past the old one's last row, if it applies.
    for (const ScheduleEvent& event : events_->events)
        if (event.kind == ScheduleEvent::Kind::Refinance && event.rows > 0)
            rowCount_ = std::max(rowCount_, event.afterRow + event.rows);
}

std::int32_t ApplyRefinance(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome)
{
    const std::int64_t k = state.next - 1;
    // outcome.balance still holds what ApplyEvent put there, so it must be read before it is
    // overwritten below.
    outcome.refinancedFrom = outcome.balance;  // the balance before the event
    if (event.costsAdded)
        state.balance = Store(Add(state.balance, event.costs));
    // Without a row count of its own the new loan takes the rows that remain. After row 24 of 120,
    // event.rows of 0 gives 96 rows and last stays 120; event.rows of 60 makes last 84.
    const std::int64_t rows = event.rows > 0 ? event.rows : state.last - k;
    state.last = k + rows;
    outcome.balance = state.balance;
    return static_cast<std::int32_t>(rows);
}

ScheduleState StepperBase::StartWith(double payment, double rate) const
{
    // The plain schedule's last row: a refinance moves it only when it applies.
    const std::int64_t last = std::max<std::int64_t>(terms_.Kaisuu, 0);
    ScheduleState state{1, {terms_.SyokaiNen, terms_.SyokaiTsuki}, terms_.Gankin, 0, payment, rate, last, kNoEvent, 0};
    state.rateInForce = startRate_;
    // The counters need one place per path before NextEventOf runs, since it indexes them by path.
    state.pathChanges = PathChanges(events_->paths.size());
    if (const auto next = NextEventOf(*events_, state))
        state.eventAt = next->row + 1;
    return state;
}

bool ApplyPrepayment(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome)
{
    // An amount at or above the balance is replaced by the balance itself, so the subtraction
    // gives exactly 0 and the test for 0 below finds the loan paid off.
    const double repaid = event.amount >= state.balance ? state.balance : event.amount;
    state.balance = Store(Sub(state.balance, repaid));
    state.total = Store(Add(state.total, repaid));
    outcome.repaid = repaid;
    outcome.balance = state.balance;
    outcome.total = state.total;
    if (state.balance == 0) {
        // The row just made becomes the last one, which stops the run loops.
        state.last = state.next - 1;
        return false;
    }
    return true;
}

ChangedRates RatesOf(const ScheduleEvent& event, const LoanTerms& terms)
{
    // Every step is stored before the next one uses it, and the two period rates come by different
    // routes, one by multiplying a monthly rate and one by dividing the yearly rate. With 1.2
    // percent, KubunTsuki 6 and KubunKaisuu 2 both are about 0.006, but they may round
    // differently, so one cannot stand in for the other.
    const double riritsu = Store(Div(event.percent, 100));
    const double monthly = Store(Div(riritsu, 12));
    return {riritsu, Store(Mul(terms.KubunTsuki, monthly)), Store(Div(riritsu, terms.KubunKaisuu))};
}

void RaiseForEvent(const Error& error, const ScheduleEvent& event)
{
    // A path's change, or a stress rise, is named as a rise.
    const bool rise = event.path != 0 || event.stress;
    RaiseNamed(error, EventName(rise ? ScheduleEvent::Kind::RatePath : event.kind, event.date.year, event.date.month));
}

PathChanges::PathChanges(std::size_t paths)
{
    if (paths == 0)
        return;
    // Slot 0 holds the number of paths, which tells a copy how much to allocate; the other slots
    // start at zero, no change taken yet. Without paths nothing is allocated, which keeps copies
    // of the state cheap.
    changes_ = std::make_unique<std::int64_t[]>(paths + 1);
    changes_[0] = static_cast<std::int64_t>(paths);
}

PathChanges::PathChanges(const PathChanges& other) { *this = other; }

PathChanges& PathChanges::operator=(const PathChanges& other)
{
    // Without this test, assigning an object to itself would free the counters before they were
    // copied.
    if (this == &other)
        return *this;
    if (!other.changes_) {
        changes_.reset();
        return *this;
    }
    const auto count = static_cast<std::size_t>(other.changes_[0]) + 1;
    changes_ = std::make_unique<std::int64_t[]>(count);
    std::copy(other.changes_.get(), other.changes_.get() + count, changes_.get());
    return *this;
}

YearMonth RatePath::DateOf(std::int64_t change) const
{
    if (change == 0)
        return date;
    // Months are counted from year 0 with January as 0. From 2027/11 with monthsApart 6, change 2
    // gives 24334 + 12 = 24346, which is 2028 with 10 left over: 2028/11.
    const std::int64_t months = std::int64_t{date.year} * 12 + (date.month - 1) + change * monthsApart;
    // Division in C++ rounds toward zero, so negative months are rounded down by hand: -1 gives
    // year -1 and month 12, where plain division would give year 0 and month 0.
    const std::int64_t year = months >= 0 ? months / 12 : -((11 - months) / 12);
    return {static_cast<std::int32_t>(year), static_cast<std::int32_t>(months - year * 12 + 1)};
}

std::optional<NextEvent> NextEventOf(const ScenarioEvents& events, const ScheduleState& state)
{
    std::optional<NextEvent> next;
    std::size_t order = 0;
    // Only the event at nextEvent is looked at, which relies on the list being sorted by the row
    // it applies after.
    if (state.nextEvent < events.events.size()) {
        const ScheduleEvent& event = events.events[state.nextEvent];
        next = NextEvent{event.afterRow, kNoPath};
        order = event.order;
    }
    for (std::size_t p = 0; p < events.paths.size(); ++p) {
        const RatePath& path = events.paths[p];
        // A path with all its changes taken is out. RiseRate finding a limit reached has the same
        // effect, as ApplyEvents then sets the counter to path.changes.
        if (state.pathChanges[p] >= path.changes)
            continue;
        const std::int64_t row = path.RowOf(state.pathChanges[p]);
        // The earlier row wins, and within a row the lower order. `order` belongs to the best
        // candidate so far and is read only once there is one.
        if (!next || row < next->row || (row == next->row && path.order < order)) {
            next = NextEvent{row, p};
            order = path.order;
        }
    }
    return next;
}

ScheduleEvent RiseEvent(const RatePath& path, std::int64_t change)
{
    ScheduleEvent event{ScheduleEvent::Kind::RateChange, path.DateOf(change), path.RowOf(change), 0,
                        PrepaymentMode::Shorten, {}, 0};
    event.order = path.order;
    event.path = path.number;
    event.pathChange = change;
    event.stress = path.stress;
    // The text is the step, signed when it rises. RiseRate replaces it with the resulting rate if
    // the change is worked out; a skipped change keeps it.
    event.rateText = RateText(path.step);
    if (!path.step.negative)
        event.rateText.insert(event.rateText.begin(), '+');
    return event;
}

EventsLeft::EventsLeft(const ScheduleStepper& stepper, const ScheduleState& state)
{
    // While rows remain, events_ stays null, which the other methods take as nothing left.
    if (state.next <= state.last)
        return;
    events_ = std::visit([](const auto& method) { return method.SharedEvents(); }, stepper);
    state_ = state;
}

std::int64_t EventsLeft::Count() const
{
    if (!events_)
        return 0;
    std::int64_t count = static_cast<std::int64_t>(events_->events.size() - state_.nextEvent);
    for (std::size_t p = 0; p < events_->paths.size(); ++p)
        count += events_->paths[p].changes - state_.pathChanges[p];
    return count;
}

// Jumps as far as it can by counting instead of visiting each change, as a path may have billions.
// It finds a row before which at most `count` of those left apply, moves every counter there, and
// takes the remainder through Next, which knows the order within a row.
void EventsLeft::Skip(std::int64_t count)
{
    if (count <= 0 || !events_)
        return;
    const ScenarioEvents& all = *events_;
    const auto firstEvent = all.events.begin() + static_cast<std::ptrdiff_t>(state_.nextEvent);
    const auto eventAtOrAfter = [&](std::int64_t row) {
        return std::partition_point(firstEvent, all.events.end(),
                                    [row](const ScheduleEvent& event) { return event.afterRow < row; });
    };
    // Those left that apply after rows before `row`.
    const auto before = [&](std::int64_t row) {
        std::int64_t n = eventAtOrAfter(row) - firstEvent;
        for (std::size_t p = 0; p < all.paths.size(); ++p)
            n += std::max<std::int64_t>(0, all.paths[p].ChangesBefore(row) - state_.pathChanges[p]);
        return n;
    };
    // Every one left applies after a row before `after`.
    std::int64_t after = 0;
    if (firstEvent != all.events.end())
        after = all.events.back().afterRow + 1;
    for (std::size_t p = 0; p < all.paths.size(); ++p)
        if (state_.pathChanges[p] < all.paths[p].changes)
            after = std::max(after, all.paths[p].RowOf(all.paths[p].changes - 1) + 1);
    // The last row such that fewer than `count` apply before it: all those
    // go at once, then the few of that row one at a time.
    std::int64_t row = 0;
    if (before(after) <= count) {
        row = after;
    } else {
        // Bisection that keeps before(row) at or below count and before(above) over it, until the
        // two are neighbours. With three events after row 12, one after row 24 and a count of 2,
        // it ends at row 12: none lie before it, and both steps are left to Next.
        for (std::int64_t above = after; above - row > 1;) {
            const std::int64_t middle = row + (above - row) / 2;
            (before(middle) <= count ? row : above) = middle;
        }
    }
    count -= before(row);
    state_.nextEvent = static_cast<std::size_t>(eventAtOrAfter(row) - all.events.begin());
    // A counter may already stand beyond this row, for instance after a limit ended its path, and
    // must not move back.
    for (std::size_t p = 0; p < all.paths.size(); ++p)
        state_.pathChanges[p] = std::max(state_.pathChanges[p], all.paths[p].ChangesBefore(row));
    // Next returns null when count is more than what is left, which ends the loop early.
    while (count-- > 0 && Next() != nullptr) {
    }
}

const EventOutcome* EventsLeft::Next()
{
    if (!events_)
        return nullptr;
    const std::optional<NextEvent> next = NextEventOf(*events_, state_);
    if (!next)
        return nullptr;
    const ScheduleEvent* event = &change_;
    if (next->path == kNoPath) {
        event = &events_->events[state_.nextEvent++];
    } else {
        const RatePath& path = events_->paths[next->path];
        const std::int64_t change = state_.pathChanges[next->path]++;
        // Consecutive changes of one path differ only in date, row and number, so the event and
        // its rate text are built anew only when the path differs from the last one. changePath_
        // starts as kNoPath, so the first change is always built.
        if (changePath_ != next->path) {
            change_ = RiseEvent(path, change);
            changePath_ = next->path;
        } else {
            change_.date = path.DateOf(change);
            change_.afterRow = path.RowOf(change);
            change_.pathChange = change;
        }
    }
    outcome_ = EventOutcome{event, false, 0, state_.total, state_.balance, state_.payment, state_.last};
    return &outcome_;
}

// Looks without advancing any counter, so Count and Next are not affected.
std::optional<ScheduleEvent> EventsLeft::StressRise() const
{
    if (events_)
        for (std::size_t p = 0; p < events_->paths.size(); ++p)
            if (events_->paths[p].stress && state_.pathChanges[p] < events_->paths[p].changes)
                return RiseEvent(events_->paths[p], state_.pathChanges[p]);
    return std::nullopt;
}

RateDecimal DecimalOf(const ScenarioEvents& events, const CompactRate& rate)
{
    // A `wide` of 0 or more is an index into this scenario's wideRates; otherwise the compact form
    // holds the rate itself. The rate and the events must therefore belong together.
    return rate.wide >= 0 ? events.wideRates[static_cast<std::size_t>(rate.wide)] : Expanded(rate);
}

bool RiseRate(const ScenarioEvents& events, const RatePath& path, const ScheduleState& state, ScheduleEvent& event)
{
    const RateDecimal before = DecimalOf(events, state.rateInForce);
    const std::optional<RateDecimal> sum = SumOfRates(before, path.step);
    if (!sum)
        throw EIntOverflow("利率 " + RateText(before) + " に " + RateText(path.step) + " を加えると " +
                           std::to_string(kRateDigits) + " 桁を超えます");
    RateDecimal rate = *sum;
    CompactRate kept = *Compacted(rate);
    // Multiplying by the direction lets one comparison serve rising and falling paths. With a step
    // of -0.25 and a limit of 0.5, a rate of 0.6 would go to 0.35 and is held at 0.5. The next
    // change starts from 0.5, is held there again, has not moved, and returns false.
    const int direction = path.step.negative ? -1 : 1;
    if (path.limit && CompareRates(rate, *path.limit) * direction > 0) {
        rate = *path.limit;
        kept = path.limitRate;
    }
    // A stress rise is exempt: it is applied whichever way it moves the rate.
    if (!path.stress && CompareRates(rate, before) * direction <= 0)
        return false;
    event.rateText = RateText(rate);
    // Parsed from the text just made, so the rate calculated with is the one shown.
    event.percent = ParseReal(event.rateText);
    event.decimal = kept;
    return true;
}

bool HasEvents(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return !method.Events().empty() || !method.Paths().empty(); },
                      stepper);
}

ScheduleStepper MakeStepper(RepaymentMethod method, const LoanTerms& terms, ScenarioEvents events)
{
    if (method == RepaymentMethod::EqualPrincipal)
        return EqualPrincipalStepper(terms, std::move(events));
    return LevelPaymentStepper(terms, std::move(events));
}

void CatchUpEvents(const ScheduleStepper& stepper, ScheduleState& state)
{
    // eventAt already accounts for events, paths and reviews, so one comparison tells whether
    // anything is due. The outcomes are dropped; only the state matters here.
    if (state.next >= state.eventAt)
        std::visit([&](const auto& method) { ApplyEvents(method, state, [](const EventOutcome&) {}); }, stepper);
}

RepaymentMethod MethodOf(const ScheduleStepper& stepper)
{
    // Whatever is not listed here counts as equal principal, so a new level-payment alternative in
    // ScheduleStepper has to be added to this test.
    return std::holds_alternative<LevelPaymentStepper>(stepper) ||
                   std::holds_alternative<WithBonus<LevelPaymentStepper>>(stepper) || UnderRules(stepper)
               ? RepaymentMethod::LevelPayment
               : RepaymentMethod::EqualPrincipal;
}

bool UnderRules(const ScheduleStepper& stepper) { return std::holds_alternative<LevelWithRules>(stepper); }

const BonusPlan* BonusOf(const ScheduleStepper& stepper)
{
    return std::visit(
        [](const auto& method) -> const BonusPlan* {
            // Only a method with a Plan() has a bonus part. The pointer refers into the stepper
            // and lasts no longer than it does.
            if constexpr (requires { method.Plan(); })
                return &method.Plan();
            else
                return nullptr;
        },
        stepper);
}

bool RateChangeApplies(const ScheduleStepper& stepper)
{
    if (!UnderRules(stepper))
        return false;
    const LevelWithRules& rules = std::get<LevelWithRules>(stepper);
    const auto& events = rules.Events();
    // With no path and no rate change listed the answer is known without running a row. Paths
    // count because RiseEvent makes their changes RateChange events.
    if (rules.Paths().empty() &&
        std::none_of(events.begin(), events.end(),
                     [](const ScheduleEvent& event) { return event.kind == ScheduleEvent::Kind::RateChange; }))
        return false;
    ScheduleState state = Start(stepper);
    std::optional<bool> applied;
    try {
        RunRowsWhile(
            stepper, state, RowCount(stepper) + 1, [&] { return !applied; }, [](const auto&) {},
            [&](const EventOutcome& outcome) {
                // Only the first rate change is recorded, and recording it makes keepGoing stop
                // the run. It may be reported as skipped, which gives false.
                if (!applied && outcome.event->kind == ScheduleEvent::Kind::RateChange)
                    applied = outcome.applied;
            });
    } catch (const Error&) {
        // The schedule fails before the change: it never applies.
    }
    // Empty when the run ended or failed without reporting a rate change.
    return applied.value_or(false);
}

std::int64_t RowCount(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.RowCount(); }, stepper);
}

const LoanTerms& TermsOf(const ScheduleStepper& stepper)
{
    // The return type is spelled out because a plain lambda would return a copy, leaving the
    // reference bound to a temporary.
    return std::visit([](const auto& method) -> const LoanTerms& { return method.Terms(); }, stepper);
}

ScheduleState Start(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.Start(); }, stepper);
}

RateDecimal RateInForce(const ScheduleStepper& stepper, const ScheduleState& state)
{
    // The stepper's own events are used because a wide rate in the state is an index into their
    // list.
    return std::visit([&](const auto& method) { return DecimalOf(method.AllEvents(), state.rateInForce); }, stepper);
}

}  // namespace hensai
