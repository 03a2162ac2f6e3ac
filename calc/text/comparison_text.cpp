/*
 * Builds the text columns of a table that compares loan plans, one cell per heading.
 * ComparisonColumn reduces the plan and the first plan to the same set of numbers, formats each
 * number and adds the signed difference where the two differ. The Row enumerators index every
 * column, so they must keep the order of ComparisonHeadings. Columns of unfinished plans have the
 * same length, which lets a table place them side by side.
 */
#include "calc/text/comparison_text.h"

#include <cmath>

#include "calc/number/extended.h"
#include "calc/schedule/events.h"
#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"

namespace hensai {

namespace {

// The rows of figures, in the order of the headings.
enum Row {
    kFirstPayment,
    kFinalPayment,
    kPaidOff,
    kLastAge,
    // This is the row for the number of payments, not the number of rows; kRows at the end is that
    // size. A new row has to be added before kRows and at the same place in the headings.
    kRowCount,
    kTotal,
    kTotalWithCosts,
    kEffectiveRate,
    kInterest,
    kPrepaid,
    kCostsCash,
    kCostsLoan,
    kBreakEven,
    kDeduction,
    kState,
    kRows
};

// The figures of a plan set against 案 A's. 総返済額 is what the schedule
// pays, costs added to the loan among it; 総支払額 adds the costs paid in
// cash, the same for every plan however it pays them.
struct Figures {
    // Counts and amounts are all doubles so that one formatting path and one kind of member
    // pointer serve them all.
    double firstPayment = 0, finalPayment = 0, rows = 0, total = 0, totalWithCosts = 0, interest = 0, prepaid = 0,
           costsCash = 0, costsLoan = 0;
    // Empty means the plan has no such figure, which is shown differently from a figure of 0.
    std::optional<double> deduction;
    std::optional<double> lastAge;
    std::optional<std::int64_t> rateThousandths;
};

Figures FiguresOf(const PlanOutcome& plan)
{
    const ScheduleSummary& summary = plan.summary;
    Figures figures;
    // Falls back to the payment of the first row when the summary has no separate first payment;
    // the final payment does the same with the last row.
    figures.firstPayment = summary.firstPayment ? *summary.firstPayment : summary.firstRowPayment;
    figures.finalPayment = summary.finalPayment ? *summary.finalPayment : summary.lastRowPayment;
    figures.rows = static_cast<double>(summary.rows);
    figures.total = summary.totalPaid;
    figures.totalWithCosts = Store(Add(summary.totalPaid, summary.refinanceCostsCash));
    figures.interest = summary.interestPaid;
    figures.prepaid = summary.prepaid;
    figures.costsCash = summary.refinanceCostsCash;
    figures.costsLoan = summary.refinanceCostsLoan;
    // With costs at borrowing: those too, and what was received against all that was paid.
    if (plan.costs) {
        // Replaces the total set above instead of adding to it, while the two cost figures below
        // are increased by the borrowing costs on top of the refinance costs.
        figures.totalWithCosts = plan.costs->wholeCost;
        figures.costsCash = Store(Add(figures.costsCash, static_cast<double>(plan.costs->costs.Cash())));
        figures.costsLoan = Store(Add(figures.costsLoan, static_cast<double>(plan.costs->costs.Loan())));
        figures.rateThousandths = plan.costs->rate.thousandths;
    }
    if (plan.deduction)
        figures.deduction = static_cast<double>(*plan.deduction);
    if (plan.ages && plan.ages->atLast)
        figures.lastAge = static_cast<double>(*plan.ages->atLast);
    return figures;
}

// "(+1,234)", "(−1,234)": how much more or less than 案 A's.
std::string DifferenceText(bool more, const std::string& magnitude)
{
    // The sign comes from the flag, so the magnitude must be passed without one. The minus is the
    // wide "−", not a hyphen.
    std::string text = more ? "(+" : "(−";
    text += magnitude;
    text += ')';
    return text;
}

}  // namespace

std::vector<std::string> ComparisonHeadings()
{
    return {"毎回の返済額 (当初)", "毎回の返済額 (変更後)", "完済",          "完済時年齢",
            "返済回数",            "総返済額",              "総支払額 (諸費用込み)", "実質金利",
            "利息総額",            "繰上返済額",            "諸費用 (現金)",  "諸費用 (借入に加算)",
            "損益分岐 (案 A に対して)", "控除見込み額",     "状態"};
}

std::vector<ComparedFigure> ComparisonColumn(const PlanOutcome& plan, const PlanOutcome* first,
                                             const BreakEvenAgainstFirst& breakEven, const Separators& separators)
{
    // FormatAmount gives text in code page 932, while the other texts of the table are UTF-8, so
    // each amount is converted.
    const auto amount = [&](double value) { return Cp932ToUtf8(FormatAmount(value, separators)); };
    const Figures mine = FiguresOf(plan);
    const Figures firstFigures = first ? FiguresOf(*first) : Figures{};
    const Figures* theirs = first ? &firstFigures : nullptr;
    // The difference of two figures as shown, each a double: rounded once.
    const auto against = [&](double value, std::optional<double> other, const std::string& unit = "") {
        ComparedFigure figure{amount(value) + unit, "", ""};
        if (other && *other != value) {
            const double difference = value - *other;
            figure.difference = DifferenceText(difference > 0, amount(std::abs(difference)) + unit);
        }
        return figure;
    };
    // Picks the same figure from the first plan by member pointer, or nothing when there is no
    // first plan.
    const auto of = [&](double Figures::*member) {
        return theirs ? std::optional(theirs->*member) : std::nullopt;
    };
    // The result is also empty when the first plan exists but lacks this figure, so the value is
    // then shown without a difference.
    const auto ofOptional = [&](std::optional<double> Figures::*member) {
        return theirs ? theirs->*member : std::nullopt;
    };
    const ComparedFigure none{"—", "", ""};

    // Every cell starts with empty texts, so the branches below set just the parts they need.
    std::vector<ComparedFigure> column(kRows);
    column[kFirstPayment] = against(mine.firstPayment, of(&Figures::firstPayment));
    column[kFinalPayment] = against(mine.finalPayment, of(&Figures::finalPayment));
    // The last date means something only when the schedule has rows, so a plan without rows shows
    // "返済なし" instead.
    column[kPaidOff] = {plan.summary.rows > 0 ? DateText(plan.summary.lastDate) : "返済なし", "", ""};
    column[kLastAge] = none;
    if (mine.lastAge) {
        column[kLastAge] = against(*mine.lastAge, ofOptional(&Figures::lastAge), " 歳");
        if (*mine.lastAge >= kScreenedAge)
            column[kLastAge].warning = "80 歳以上";
    }
    column[kRowCount] = against(mine.rows, of(&Figures::rows), " 回");
    column[kTotal] = against(mine.total, of(&Figures::total));
    column[kTotalWithCosts] = against(mine.totalWithCosts, of(&Figures::totalWithCosts));
    column[kEffectiveRate] = none;
    // Three cases: costs without a rate show the reason, a rate shows its value, and a plan
    // without costs keeps the dash.
    if (plan.costs && !mine.rateThousandths) {
        column[kEffectiveRate].value = NoEffectiveRateText(plan.costs->rate.reason);
    } else if (mine.rateThousandths) {
        // The rates are compared as whole thousandths, so the difference is exact: 2200 against
        // 2375 is less by 175 thousandths.
        const std::int64_t rate = *mine.rateThousandths;
        column[kEffectiveRate].value = ThousandthsText(rate) + " %";
        if (theirs && theirs->rateThousandths && *theirs->rateThousandths != rate)
            column[kEffectiveRate].difference = DifferenceText(
                rate > *theirs->rateThousandths, ThousandthsText(std::abs(rate - *theirs->rateThousandths)) + " %");
    }
    column[kInterest] = against(mine.interest, of(&Figures::interest));
    column[kPrepaid] = against(mine.prepaid, of(&Figures::prepaid));
    column[kCostsCash] = against(mine.costsCash, of(&Figures::costsCash));
    column[kCostsLoan] = against(mine.costsLoan, of(&Figures::costsLoan));
    switch (breakEven.stage) {
    case BreakEvenAgainstFirst::Stage::None:
        column[kBreakEven] = none;
        break;
    case BreakEvenAgainstFirst::Stage::Finding:
        column[kBreakEven].value = "計算中";
        break;
    case BreakEvenAgainstFirst::Stage::Found:
        // A finished search can still have no result, and that is shown as "回収できません", apart from
        // the dash used when there is nothing to compare.
        column[kBreakEven].value = breakEven.breakEven ? DateText(breakEven.breakEven->date) + " (" +
                                                             std::to_string(breakEven.breakEven->row) + " 回目)"
                                                       : "回収できません";
        break;
    }
    // The dash marks a plan without a deduction; a deduction of 0 is still shown as an amount.
    column[kDeduction] = mine.deduction ? against(*mine.deduction, ofOptional(&Figures::deduction)) : none;
    column[kState].value = "完了";
    return column;
}

std::vector<ComparedFigure> UnfinishedColumn(const std::string& state)
{
    // Full length with blank cells, so that the state lands in the same row as in a completed
    // column.
    std::vector<ComparedFigure> column(kRows);
    column[kState].value = state;
    return column;
}

}  // namespace hensai
