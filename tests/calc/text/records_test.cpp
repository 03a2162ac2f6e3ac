// The rows as CSV and JSON Lines records, against the listing's own text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/schedule/scenario.h"
#include "calc/text/cp932.h"
#include "calc/text/listing_text.h"
#include "calc/text/records.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

// Turns one row into a string through a stack buffer. What PutCsvRecord returns marks where the
// string ends, so no terminator is needed. The record comes back without a line break; ListingText
// adds that.
std::string Csv(const ListingRow& row)
{
    char buffer[kMaxRecordSize + kRowLineSlack];
    return std::string(buffer, PutCsvRecord(buffer, row));
}

std::string Json(const ListingRow& row)
{
    char buffer[kMaxRecordSize + kRowLineSlack];
    return std::string(buffer, PutJsonRecord(buffer, row));
}

TEST(Records, HoldTheListingsAmountsAsPlainWholeYen)
{
    // Set before the rows are formatted, because MakeRowLine below is given CurrentSeparators().
    // The listing text needs the grouping comma (103,125), while in the CSV a comma may stand only
    // between fields.
    testing::SeparatorGuard separators(',', '.');
    struct Case {
        ListingRow row;
        const char* line;  // the listing's own text of the row
        const char* csv;
        const char* json;
    };
    // Each row holds number, year, month, payment, interest, principal, total and balance, in that
    // order. One row is formatted three ways, so a value that rounds differently in one format
    // shows up here, for example -2.5 becoming -3 in all three.
    const Case cases[] = {
        {{1, 2005, 9, 103124.67, 19791.67, 83333, 103124.67, 9916667},
         "  1 (2005/ 9)   103,125    19,792    83,333     103,125   9,916,667",
         "1,2005,9,103125,19792,83333,103125,9916667",
         R"({"number":1,"year":2005,"month":9,"payment":103125,"interest":19792,"principal":83333,"total":103125,"balance":9916667})"},
        // Negative amounts, and a negative zero that rounds to 0.
        {{3, 2005, 11, -337, -3.4, -334, -1020, -0.0},
         "  3 (2005/11)      -337        -3      -334      -1,020           0",
         "3,2005,11,-337,-3,-334,-1020,0",
         R"({"number":3,"year":2005,"month":11,"payment":-337,"interest":-3,"principal":-334,"total":-1020,"balance":0})"},
        // Exact halves go away from zero; just under a half does not.
        {{2, 2006, 8, 612812.5, 0.5, -2.5, 1231562.5, -0.49},
         "  2 (2006/ 8)   612,813         1        -3   1,231,563           0",
         "2,2006,8,612813,1,-3,1231563,0",
         R"({"number":2,"year":2006,"month":8,"payment":612813,"interest":1,"principal":-3,"total":1231563,"balance":0})"},
        // From 10^18 on, every digit of the value instead of the scientific form.
        {{1, 2005, 9, 1e18, 1152921504606846976.0, -2e20, 999999999999999872.0, 1.5e18},
         "  1 (2005/ 9)      1E181.15292150460684698E18     -2E20999,999,999,999,999,872      1.5E18",
         "1,2005,9,1000000000000000000,1152921504606846976,-200000000000000000000,999999999999999872,"
         "1500000000000000000",
         R"({"number":1,"year":2005,"month":9,"payment":1000000000000000000,"interest":1152921504606846976,)"
         R"("principal":-200000000000000000000,"total":999999999999999872,"balance":1500000000000000000})"},
        // The widest integers.
        {{INT32_MIN, -1, -10, 0, 0, 0, 0, 0},
         "-2147483648 (  -1/-10)         0         0         0           0           0",
         "-2147483648,-1,-10,0,0,0,0,0",
         R"({"number":-2147483648,"year":-1,"month":-10,"payment":0,"interest":0,"principal":0,"total":0,"balance":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(MakeRowLine(c.row, CurrentSeparators()).view(), c.line);
        EXPECT_EQ(Csv(c.row), c.csv);
        EXPECT_EQ(Json(c.row), c.json);
    }

    // The largest double, all 309 digits.
    const std::string largest = Csv({1, 1, 1, 1.7976931348623157e308, 0, 0, 0, 0});
    // The first three fields, "1,1,1,", take 6 characters, so the amount starts at offset 6. The
    // digits after the 17th are 081, not 000, which shows that the exact value of the double is
    // written rather than 17 digits padded with zeros.
    EXPECT_EQ(largest.substr(6, 20), "17976931348623157081");
    // 6 characters before the amount, 309 digits, and 8 for the four remaining fields, ",0,0,0,0".
    EXPECT_EQ(largest.size(), 6 + 309 + 8u);
}

TEST(Records, CsvHeaderIsCodePage932)
{
    // Compared as raw bytes so that this half of the test runs on every platform. The readable
    // comparison below needs a converter and is skipped without one.
    EXPECT_EQ(CsvHeaderLine(), "\x89\xf1,\x94\x4e,\x8c\x8e,\x95\xd4\x8d\xcf\x8a\x7a,\x97\x98\x91\xa7\x95\xaa,"
                               "\x8c\xb3\x8b\xe0\x95\xaa,\x95\xd4\x8d\xcf\x91\x8d\x8a\x7a,\x8e\x63\x8a\x7a");
    if (!testing::HaveCp932Converter())
        GTEST_SKIP() << "no code page 932 converter here";
    EXPECT_EQ(Cp932ToUtf8(CsvHeaderLine()), "回,年,月,返済額,利息分,元金分,返済総額,残額");
}

// Drains the text piece by piece until Next() gives an empty view. It takes a reference because
// the text is used up here, yet its Error() can still be asked for afterwards.
std::string AllOf(ListingText& text)
{
    std::string bytes;
    for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next())
        bytes += piece;
    return bytes;
}

TEST(Records, AListingFailingPartWayEndsWithTheRowsBeforeTheFailure)
{
    // The year passes 2147483647 after the row of 2147483647/12.
    LoanInputs inputs;
    // 1,000 over 5 payments is 200 of principal each, and 12 percent a year is 1 percent a month.
    // Interest is 10 on 1,000 and then 8 on 800, which gives payments of 210 and 208. The third
    // payment would fall in the year 2147483648.
    inputs.Gankin = "1000";
    inputs.Riritsu = "12";
    inputs.Kaisuu = "5";
    inputs.KariireNen = inputs.SyokaiNen = "2147483647";
    inputs.KariireTsuki = "10";
    inputs.SyokaiTsuki = "11";
    LoanTerms terms;
    ReadInput(inputs, terms);
    const ScheduleStepper stepper = MakeStepper(RepaymentMethod::EqualPrincipal, terms);

    ListingText csv(stepper, RowCount(stepper), Separators{}, ListingFormat::Csv);
    // The CSV has a header, so the first "\r\n" closes it before the first row. Both good rows
    // keep their line ends, and nothing of the failed third row follows.
    std::string expected(CsvHeaderLine());
    expected += "\r\n1,2147483647,11,210,10,200,210,800\r\n2,2147483647,12,208,8,200,418,600\r\n";
    EXPECT_EQ(AllOf(csv), expected);
    ListingText json(stepper, RowCount(stepper), Separators{}, ListingFormat::JsonLines);
    const std::string lines = AllOf(json);
    // JSON Lines has no header, so the text after the first '\n' is the second record and its own
    // '\n'. Comparing all of it proves that nothing was written after that record.
    EXPECT_EQ(lines.substr(lines.find('\n') + 1),
              R"({"number":2,"year":2147483647,"month":12,"payment":208,"interest":8,"principal":200,"total":418,"balance":600})"
              "\n");
    EXPECT_NE(json.Error(), nullptr);
}

TEST(Records, UnderTheRulesThePrepaymentsShareOfUnpaidInterestIsInterest)
{
    // After 2010/8 the 1,000,000 goes wholly to unpaid interest: the balance stays.
    LoanInputs inputs;
    inputs.Gankin = "30000000";
    inputs.Riritsu = "0.5";
    inputs.Kaisuu = "420";
    LoanTerms terms;
    ReadInput(inputs, terms);
    // At 5 percent a month's interest on 29,213,694 is about 121,724, but the payment stays at
    // 77,875, so unpaid interest builds up from 2006/9. By row 60 it is 2,104,704; the prepayment
    // takes 1,000,000 off it and 1,104,704 remains.
    const ScheduleStepper stepper = MakeScenario(
        RepaymentMethod::LevelPayment, terms,
        {{{ScheduleEvent::Kind::RateChange, 2006, 8, "5"}, {ScheduleEvent::Kind::Prepayment, 2010, 8, "1000000"}},
         std::nullopt,
         true});
    // Returns the text from the first match of the needle up to the next '\n', or an empty string
    // when there is no match. The '\n' is left out but a '\r' before it stays, which is why the
    // CSV expectation ends in "\r". Each call builds a new ListingText, as reading one uses it up.
    const auto lineWith = [&](ListingFormat format, const std::string& needle) {
        ListingText text(stepper, RowCount(stepper), Separators{',', '.'}, format);
        const std::string all = AllOf(text);
        const std::size_t at = all.find(needle);
        return at == std::string::npos ? std::string() : all.substr(at, all.find('\n', at) - at);
    };
    // The amount is part of the needle because the ordinary row 60 also starts with "60,2010,8,".
    // Unpaid interest and the event's name come after the eight columns of the header.
    EXPECT_EQ(lineWith(ListingFormat::Csv, "60,2010,8,1000000,"),
              "60,2010,8,1000000,1000000,0,5671095,29213694,1104704," + Utf8ToCp932("繰上返済") + "\r");
    // The mode asked for is "shorten", yet the last row stays 420 and "term_kept" is true: with no
    // principal repaid there is nothing to shorten the term by.
    EXPECT_EQ(lineWith(ListingFormat::JsonLines, "{\"event\":\"prepayment\""),
              R"({"event":"prepayment","after":60,"year":2010,"month":8,"amount":1000000,"mode":"shorten",)"
              R"("payment":77875,"last":420,"total":5671095,"balance":29213694,"interest":1000000,"principal":0,)"
              R"("term_kept":true,"unpaid":1104704})");
    const std::string line = lineWith(ListingFormat::TextUtf8, "    * 2010/8");
    EXPECT_NE(line.find("繰上返済 1,000,000 (期間短縮型, うち未払利息 1,000,000)"), std::string::npos) << line;
    EXPECT_NE(line.find("期間を短縮できません"), std::string::npos) << line;
    EXPECT_EQ(line.find("。"), std::string::npos) << line;  // no sentence ends inside a line
}

}  // namespace
}  // namespace hensai
