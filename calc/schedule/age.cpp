/*
 * Works out how old the borrower is along the loan and what is still owed on turning 60 and 65.
 * Dates are compared and subtracted as plain month counts. For each balance the last row before
 * the birthday is found by bisection on dates alone, and only then are rows run, from a saved
 * state where the caller supplies one.
 */
#include "calc/schedule/age.h"

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/terms/parse.h"

namespace hensai {

namespace {

// 64 bits keep a 32-bit year times 12 from overflowing.
std::int64_t MonthIndex(std::int64_t year, std::int64_t month) { return year * 12 + month; }

std::int32_t ReadFigure(const std::string& text, const char* name)
{
    try {
        return ParseInteger(text);
    } catch (const EConvertError&) {
        // Only the conversion error is reworded with the box's name; anything else ParseInteger
        // raises passes through.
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
    // Born 1990/5, the count at 2024/4 is 407 months, age 33, and at 2024/5 it is 408, age 34.
    const std::int64_t months = MonthIndex(year, month) - MonthIndex(birth.year, birth.month);
    // The floor for a date before the birth too.
    return months >= 0 ? months / 12 : -((-months + 11) / 12);
}

AgeSummary SummarizeAge(const ScheduleStepper& stepper, const ScheduleSummary& summary, YearMonth birth,
                        YearMonth borrowing, const StateBeforeRow& stateBefore)
{
    const LoanTerms& terms = TermsOf(stepper);
    AgeSummary ages{AgeAt(birth, borrowing.year, borrowing.month), std::nullopt, std::nullopt, false, {}, {}};
    // Without a row there is no last date to read, so both ages stay empty and the warning stays
    // off.
    if (summary.rows > 0) {
        ages.atFirst = AgeAt(birth, terms.SyokaiNen, terms.SyokaiTsuki);
        ages.atLast = AgeAt(birth, summary.lastDate.year, summary.lastDate.month);
        ages.over80 = *ages.atLast >= kScreenedAge;
    }
    const StateBeforeRow fromFirstRow = [&](std::int64_t row) {
        ScheduleState state = Start(stepper);
        RunRows(stepper, state, row, [](const ListingRow&) {});
        return state;
    };
    for (auto [age, at] : {std::pair{std::int64_t{60}, &ages.at60}, std::pair{std::int64_t{65}, &ages.at65}}) {
        BalanceAtAge& balance = *at;
        balance = {age, birth.year + age, birth.month, std::nullopt};
        const std::int64_t birthday = MonthIndex(balance.year, balance.month);
        if (birthday <= MonthIndex(borrowing.year, borrowing.month))
            continue;
        // The last row dated before the birthday: the rows' dates rise with their numbers.
        std::int64_t before = 0;
        // `before` is 0 or a row dated before the birthday, `after` is past the end or a row dated
        // in its month or later. `mid` lies strictly between them, so only rows 1 to summary.rows
        // are asked for a date.
        for (std::int64_t after = summary.rows + 1; after - before > 1;) {
            const std::int64_t mid = before + (after - before) / 2;
            const YearMonth date = DateOfRow(terms, mid);
            (MonthIndex(date.year, date.month) < birthday ? before : after) = mid;
        }
        balance.afterRow = before;
        if (before == 0) {
            balance.balance = Start(stepper).ShownBalance();
        } else if (before == summary.rows) {
            balance.balance = 0;  // the loan has ended
        } else {
            // The state stands before row `before`, so that row still has to be run. Running while
            // next <= before also serves a state saved several rows earlier.
            ScheduleState state = (stateBefore ? stateBefore : fromFirstRow)(before);
            RunRowsWhile(
                stepper, state, RowCount(stepper) + 1, [&] { return state.next <= before; }, [](const ListingRow&) {});
            balance.balance = state.ShownBalance();
        }
    }
    return ages;
}

}  // namespace hensai
