// 金利上昇's stress table and its break-even rise as the command line writes
// them: text in aligned columns, CSV records, JSON Lines objects.
#pragma once

#include <string>
#include <vector>

#include "calc/schedule/rate_rise.h"
#include "calc/terms/separators.h"
#include "calc/text/listing_text.h"

namespace hensai {

// The whole table, then the break-even line when a fixed rate was given.
std::string StressText(const StressTable& table, ListingFormat format, const Separators& separators);

// "金利上昇の比較 2027/3 (12 回目の後、適用金利 0.5 %)" (UTF-8).
std::string StressHeading(const StressTable& table);
// The table as the text shows it (UTF-8): the headings, then each row's
// cells; a skipped or failed row has its rise and one message.
std::vector<std::vector<std::string>> StressCells(const StressTable& table, const Separators& separators);

// A row as a chart's legend names it: "変動のまま 0.5 %" for the scenario
// (the first row), "+1 % (1.5 %)" for a rise (UTF-8).
std::string StressRowName(const StressTable& table, std::size_t row);
// What a row's total came to against the scenario's, in words: "基準",
// "1,332,374 円増", "… 円減", "変わらず"; empty for a skipped or failed row,
// or when the scenario's own schedule failed.
std::string TotalRiseInWords(const StressTable& table, std::size_t row, const Separators& separators);

// The break-even answer in one sentence (UTF-8): "固定 1.9 % (総返済額
// 41,097,595 円) が有利になるのは、2027/3 以降の金利が 1.480 % 上がったとき (1.980 %)".
std::string BreakEvenSentence(const StressTable& table, const Separators& separators);
// What the scenario pays at that rise, under it: "上昇後の総返済額 41,100,211 円",
// or "変動のままの総返済額 …" when the fixed rate wins without a rise; empty
// when no rise makes it win.
std::string BreakEvenTotal(const StressTable& table, const Separators& separators);

}  // namespace hensai
