// The summary and the yearly table as the command line writes them: text
// (fixed-width, Japanese headings), CSV and JSON Lines, as the listing's
// formats are.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/text/listing_text.h"
#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/summary.h"

namespace hensai {

// UTF-8 text in the format's encoding, each line ended as the format ends
// it: code page 932 with CR LF for the saved text and CSV.
std::string Encoded(const std::string& utf8, ListingFormat format);

// What the events did against the schedule without them, as headings and
// values in UTF-8, each named for what happened: 利息軽減額 or 利息増加額,
// 短縮期間 (or, when the term stays and the regular payment moves, the
// payment's change), 総返済額の減少 or 総返済額の増加. Values are
// magnitudes: the heading says which way.
struct Effect {
    std::string heading;
    std::string value;
    std::string unit;  // "円" after an amount in a sentence; empty where the value says it
};
std::vector<Effect> Effects(const ScheduleSummary& summary, const ScheduleSummary& plain, std::int32_t monthsPerRow,
                            const Separators& separators);

// "N 年 M か月 (R 回)": a term of `rows` payments, `monthsPerRow` months apart.
std::string TermText(std::int64_t rows, std::int32_t monthsPerRow);

// The answer a borrower reads first, in the summary's words: the regular
// payment (at first and after changes; with a bonus part the monthly and
// the bonus month's; with equal principal the first and the last), the
// totals, the payoff date and the term, and with events (`plain` the
// schedule without them) what they did.
std::vector<Effect> Headline(const ScheduleSummary& summary, const ScheduleSummary* plain, std::int32_t monthsPerRow,
                             const Separators& separators);

// A line of the summary's text as its heading and its value (empty for a
// heading alone), as the text lays them out.
std::pair<std::string, std::string> SummaryCells(std::string_view line);
// The other way: a heading and its value as a line of the text (UTF-8).
std::string SummaryLine(const std::string& heading, const std::string& value);

// The skipped events a view lists before it counts the rest.
constexpr std::int64_t kSkippedShown = 100;

// "… ほか 2,147,483,547 件": the skipped events a view leaves out (UTF-8).
std::string SkippedRestText(std::int64_t rest, const Separators& separators);

// The summary's bytes, made a piece at a time as the listing's are: the
// skipped events, of which a rise path may leave billions, are written as
// they are reached, between the figures before them and the rest.
class SummaryBytes {
public:
    SummaryBytes(std::string head, SkippedEvents skipped, std::string tail, ListingFormat format);

    // The next piece, valid until the next call; empty once all is given.
    std::string_view Next();
    // Another block at the end: in JSON Lines a key of its one object.
    void Append(const std::string& block);
    // All of it with no more than `most` skipped events, a line counting
    // the rest: what a view shows of the text.
    std::string Shown(std::int64_t most, const Separators& separators) const;

private:
    std::string head_;
    SkippedEvents skipped_;
    std::string tail_;
    ListingFormat format_;
    enum class Part { Head, Skipped, Tail, Done } part_ = Part::Head;
    std::int64_t written_ = 0;
    std::string piece_;
};

// The whole summary; with events, `plain` is the schedule without them and
// what the events save follows. Months per row: 1 monthly, 6 twice a year.
SummaryBytes SummaryText(const ScheduleSummary& summary, const ScheduleSummary* plain, std::int32_t monthsPerRow,
                         ListingFormat format, const Separators& separators);

// The yearly table's heading (none in JSON Lines) and one year, each with its line end.
std::string YearlyHeader(ListingFormat format);
std::string YearlyLine(const YearRecord& year, ListingFormat format, const Separators& separators);

// With 住宅ローン控除 the table gains 控除見込み and 控除−利息 (and, with the
// tax figures, 所得税 and 住民税: what each takes); JSON a "deduction" object,
// null outside the period. With the borrower's birth, each year ends with
// the age in its December (年齢; JSON "age").
struct YearlyDeduction {
    bool withTax;
    std::optional<DeductionYear> year;  // none outside the period
};
std::string YearlyHeader(ListingFormat format, const DeductionPlan* deduction, bool withAge = false);
std::string YearlyLine(const YearRecord& year, ListingFormat format, const Separators& separators,
                       const YearlyDeduction* deduction, std::optional<std::int64_t> age = std::nullopt);

// The 借り換え block of the summary: the costs, the schedule without the
// refinances, the saving after the cash costs, and 損益分岐 (or that the
// costs are never recovered); in JSON the "refinance" key and its object.
std::string RefinanceText(const RefinanceComparison& comparison, ListingFormat format, const Separators& separators);
// Its headings and values, for a sentence.
std::vector<Effect> RefinanceEffects(const RefinanceComparison& comparison, const Separators& separators);

// 返済負担率 (in tenths of a per cent) as the summary's last line, none for
// none; in JSON the "burden_tenths" key, null for none.
std::string BurdenText(const std::optional<std::int64_t>& tenths, ListingFormat format);

// The 住宅ローン控除 block of the summary: the period, cap and rate used, the
// total (and the taxes' shares), and when the 10-year rule forbids or ends
// it, why and from when; `plainTotal` is the total without the events.
std::string DeductionText(const DeductionSummary& deduction, const std::optional<std::int64_t>& plainTotal,
                          ListingFormat format, const Separators& separators);

// The 諸費用 block of the summary: each cost given and how it is paid, the
// principal with the costs added, 総支払額 and 実質金利 (or why there is
// none); in JSON the "costs" key and its object.
std::string CostsText(const CostsSummary& figures, ListingFormat format, const Separators& separators);

// The 年齢 block: the ages at borrowing, at the first and the last row, the
// warning from 80, and the balances on turning 60 and 65; in JSON "age".
std::string AgeText(const AgeSummary& ages, ListingFormat format, const Separators& separators);

// Each cost given with its heading, "事務手数料 (2.2%, 現金)": its name, the
// per cent it was given as, and how it is paid.
std::vector<std::pair<std::string, const BorrowingCost*>> CostHeadings(const BorrowingCosts& costs);

// 実質金利 as the summary shows it: "0.934 %", or "なし (…)" and why.
std::string EffectiveRateText(const EffectiveRate& rate);

// What 実質金利 shows when there is none, and why.
std::string NoEffectiveRateText(NoEffectiveRate reason);

}  // namespace hensai
