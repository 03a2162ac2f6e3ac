#include "calc/schedule/schedule.h"

#include "calc/schedule/events.h"

#include <algorithm>
#include <optional>

namespace hensai {

StepperBase::StepperBase(const LoanTerms& terms, std::vector<ScheduleEvent> events)
    : terms_(terms),
      rowCount_(terms.Kaisuu > 0 ? terms.Kaisuu : 0),
      events_(std::make_shared<const std::vector<ScheduleEvent>>(std::move(events)))
{
    // A bound on the rows, not their number: a refinance's new loan may run
    // past the old one's last row, if it applies.
    for (const ScheduleEvent& event : *events_)
        if (event.kind == ScheduleEvent::Kind::Refinance && event.rows > 0)
            rowCount_ = std::max(rowCount_, event.afterRow + event.rows);
}

std::int32_t ApplyRefinance(const ScheduleEvent& event, ScheduleState& state, EventOutcome& outcome)
{
    const std::int64_t k = state.next - 1;
    outcome.refinancedFrom = outcome.balance;  // the balance before the event
    if (event.costsAdded)
        state.balance = Store(Add(state.balance, event.costs));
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
    if (!events_->empty())
        state.eventAt = events_->front().afterRow + 1;
    return state;
}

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

ChangedRates RatesOf(const ScheduleEvent& event, const LoanTerms& terms)
{
    const double riritsu = Store(Div(event.percent, 100));
    const double monthly = Store(Div(riritsu, 12));
    return {riritsu, Store(Mul(terms.KubunTsuki, monthly)), Store(Div(riritsu, terms.KubunKaisuu))};
}

void RaiseForEvent(const Error& error, const ScheduleEvent& event)
{
    RaiseNamed(error, EventName(event.kind, event.date.year, event.date.month));
}

ScheduleStepper MakeStepper(RepaymentMethod method, const LoanTerms& terms, std::vector<ScheduleEvent> events)
{
    if (method == RepaymentMethod::EqualPrincipal)
        return EqualPrincipalStepper(terms, std::move(events));
    return LevelPaymentStepper(terms, std::move(events));
}

void CatchUpEvents(const ScheduleStepper& stepper, ScheduleState& state)
{
    if (state.next >= state.eventAt)
        std::visit([&](const auto& method) { ApplyEvents(method, state, [](const EventOutcome&) {}); }, stepper);
}

RepaymentMethod MethodOf(const ScheduleStepper& stepper)
{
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
    const auto& events = std::get<LevelWithRules>(stepper).Events();
    if (std::none_of(events.begin(), events.end(),
                     [](const ScheduleEvent& event) { return event.kind == ScheduleEvent::Kind::RateChange; }))
        return false;
    ScheduleState state = Start(stepper);
    std::optional<bool> applied;
    try {
        RunRowsWhile(
            stepper, state, RowCount(stepper) + 1, [&] { return !applied; }, [](const auto&) {},
            [&](const EventOutcome& outcome) {
                if (!applied && outcome.event->kind == ScheduleEvent::Kind::RateChange)
                    applied = outcome.applied;
            });
    } catch (const Error&) {
        // The schedule fails before the change: it never applies.
    }
    return applied.value_or(false);
}

std::int64_t RowCount(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.RowCount(); }, stepper);
}

const LoanTerms& TermsOf(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) -> const LoanTerms& { return method.Terms(); }, stepper);
}

ScheduleState Start(const ScheduleStepper& stepper)
{
    return std::visit([](const auto& method) { return method.Start(); }, stepper);
}

}  // namespace hensai
