#include "calc/text/comparison_text.h"

#include "calc/number/extended.h"
#include "calc/schedule/events.h"
#include "calc/text/cp932.h"
#include "calc/text/listing.h"

namespace hensai {

namespace {

struct Figures {
    double firstPayment, finalPayment, rows, total, interest, prepaid, costs;
    std::optional<double> deduction;
};

Figures FiguresOf(const PlanOutcome& plan)
{
    const ScheduleSummary& summary = plan.summary;
    return {summary.firstPayment ? *summary.firstPayment : summary.firstRowPayment,
            summary.finalPayment ? *summary.finalPayment : summary.lastRowPayment,
            static_cast<double>(summary.rows),
            summary.totalPaid,
            summary.interestPaid,
            summary.prepaid,
            Store(Add(summary.refinanceCostsCash, summary.refinanceCostsLoan)),
            plan.deduction ? std::optional(static_cast<double>(*plan.deduction)) : std::nullopt};
}

}  // namespace

std::vector<std::string> ComparisonHeadings()
{
    return {"毎回の返済額 (当初)", "毎回の返済額 (変更後)", "完済", "返済回数", "総返済額",
            "利息総額",            "繰上返済額",             "諸費用", "控除見込み額"};
}

std::vector<ComparedFigure> ComparisonColumn(const PlanOutcome& plan, const PlanOutcome* first,
                                             const Separators& separators)
{
    const auto amount = [&](double value) { return Cp932ToUtf8(FormatAmount(value, separators)); };
    const Figures mine = FiguresOf(plan);
    const std::optional<Figures> theirs = first ? std::optional(FiguresOf(*first)) : std::nullopt;
    const auto against = [&](double value, std::optional<double> other, const std::string& unit) {
        ComparedFigure figure{amount(value) + unit, ""};
        if (other && *other != value) {
            const double difference = Store(Sub(value, *other));
            figure.difference = "(" + std::string(difference > 0 ? "+" : "−") +
                                amount(difference > 0 ? difference : -difference) + unit + ")";
        }
        return figure;
    };
    const auto of = [&](double Figures::*member) {
        return theirs ? std::optional((*theirs).*member) : std::nullopt;
    };
    std::vector<ComparedFigure> column = {
        against(mine.firstPayment, of(&Figures::firstPayment), ""),
        against(mine.finalPayment, of(&Figures::finalPayment), ""),
        {plan.summary.rows > 0 ? DateText(plan.summary.lastDate) : "返済なし", ""},
        against(mine.rows, of(&Figures::rows), " 回"),
        against(mine.total, of(&Figures::total), ""),
        against(mine.interest, of(&Figures::interest), ""),
        against(mine.prepaid, of(&Figures::prepaid), ""),
        against(mine.costs, of(&Figures::costs), ""),
    };
    if (mine.deduction)
        column.push_back(against(*mine.deduction, theirs ? theirs->deduction : std::nullopt, ""));
    else
        column.push_back({"—", ""});
    return column;
}

}  // namespace hensai
