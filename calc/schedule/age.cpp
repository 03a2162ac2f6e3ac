#include "calc/schedule/age.h"

#include "calc/number/errors.h"
#include "calc/terms/parse.h"

namespace hensai {

namespace {

std::int64_t MonthIndex(std::int64_t year, std::int64_t month) { return year * 12 + month; }

std::int32_t ReadFigure(const std::string& text, const char* name)
{
    try {
        return ParseInteger(text);
    } catch (const EConvertError&) {
        throw EConvertError(std::string(name) + " '" + text + "' は整数ではありません");
    }
}

}  // namespace

YearMonth ReadBirth(const BirthInput& input, YearMonth borrowing)
{
    const YearMonth birth{ReadFigure(input.year, "生年"), ReadFigure(input.month, "生月")};
    if (birth.month < 1 || birth.month > 12)
        throw EEventError("生月 " + std::to_string(birth.month) + " は 1 から 12 の月ではありません");
    if (MonthIndex(birth.year, birth.month) > MonthIndex(borrowing.year, borrowing.month))
        throw EEventError("生年月 " + std::to_string(birth.year) + "/" + std::to_string(birth.month) + " は借入日の " +
                          std::to_string(borrowing.year) + "/" + std::to_string(borrowing.month) + " より後です");
    return birth;
}

std::int64_t AgeAt(YearMonth birth, std::int64_t year, std::int64_t month)
{
    const std::int64_t months = MonthIndex(year, month) - MonthIndex(birth.year, birth.month);
    // The floor for a date before the birth too.
    return months >= 0 ? months / 12 : -((-months + 11) / 12);
}

AgeSummary SummarizeAge(const ScheduleStepper& stepper, const ScheduleSummary& summary, YearMonth birth,
                        YearMonth borrowing)
{
    const LoanTerms& terms = TermsOf(stepper);
    AgeSummary ages{AgeAt(birth, borrowing.year, borrowing.month), std::nullopt, std::nullopt, false, {}, {}};
    if (summary.rows > 0) {
        ages.atFirst = AgeAt(birth, terms.SyokaiNen, terms.SyokaiTsuki);
        ages.atLast = AgeAt(birth, summary.lastDate.year, summary.lastDate.month);
        ages.over80 = *ages.atLast >= kScreenedAge;
    }
    // The rows up to each birthday in turn, with the events after the last of them.
    ScheduleState state = Start(stepper);
    for (auto [age, at] : {std::pair{std::int64_t{60}, &ages.at60}, std::pair{std::int64_t{65}, &ages.at65}}) {
        BalanceAtAge& balance = *at;
        balance = {age, birth.year + age, birth.month, std::nullopt};
        const std::int64_t birthday = MonthIndex(balance.year, balance.month);
        if (birthday <= MonthIndex(borrowing.year, borrowing.month))
            continue;
        RunRowsWhile(stepper, state, RowCount(stepper) + 1,
                     [&] { return MonthIndex(state.date.year, state.date.month) < birthday; },
                     [](const ListingRow&) {});
        balance.afterRow = state.next - 1;
        balance.balance = state.next > state.last ? 0 : state.ShownBalance();
    }
    return ages;
}

}  // namespace hensai
