/*
 * Checks the text of the listing: the column header, amounts, whole rows and the payment months
 * printed in them. FormatAmount rounds a double to whole yen and groups its digits with the
 * process separators, and MakeRowLine puts such amounts into right-aligned columns. Header and
 * plain rows are both 67 bytes long, which keeps the columns aligned. NextPaymentMonth supplies
 * the date of the following row from the current one and the number of payments a year.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc/text/cp932.h"
#include "calc/number/errors.h"
#include "calc/text/listing.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

TEST(HeaderLine, IsTheCodePage932TextOf67Bytes)
{
    const std::string header(MakeHeaderLine());
    // The kanji take two bytes each in code page 932, so the bytes match the columns of a row: 13
    // for number and date, three amounts of 10 and two of 12 make 67. These first checks need no
    // converter and run everywhere.
    EXPECT_EQ(header.size(), 67u);
    EXPECT_EQ(HeaderLineUtf8(), " 回 (  年/月)    返済額    利息分    元金分    返済総額        残額");
    if (!testing::HaveCp932Converter())
        GTEST_SKIP() << "no code page 932 converter here";
    EXPECT_EQ(Cp932ToUtf8(header), HeaderLineUtf8());
    EXPECT_EQ(Cp932ToUtf8(header), " 回 (  年/月)    返済額    利息分    元金分    返済総額        残額");
    EXPECT_EQ(Utf8ToCp932(" 回 (  年/月)    返済額    利息分    元金分    返済総額        残額"), header);
}

TEST(FormatAmount, RoundsHalvesAwayFromZeroAndGroups)
{
    testing::SeparatorGuard separators(',', '.');
    // 2.5 gives 3 and 112812.5 gives 112,813, where rounding halves to even would give 2 and
    // 112,812. Results that round to zero lose their minus sign. 999999999999999872 is the largest
    // double below 10^18 and the last one written with grouping; from 10^18 on the form is
    // scientific, with up to 18 significant digits.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.49, "0"},
        {-0.49, "0"},
        {0.5, "1"},
        {2.5, "3"},
        {-0.5, "-1"},
        {-2.5, "-3"},
        {999.5, "1,000"},
        {112812.5, "112,813"},
        {1231562.5, "1,231,563"},
        {-1020.0, "-1,020"},
        {-1234567.0, "-1,234,567"},
        {2147483647.0, "2,147,483,647"},
        {900000000000000000.0, "900,000,000,000,000,000"},
        {999999999999999872.0, "999,999,999,999,999,872"},
        {1e18, "1E18"},
        {1.5e18, "1.5E18"},
        {-2e20, "-2E20"},
        {1152921504606846976.0, "1.15292150460684698E18"},  // 2^60
        {std::numeric_limits<double>::max(), "1.79769313486231571E308"},
        {-std::numeric_limits<double>::max(), "-1.79769313486231571E308"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FormatAmount(value), text);
    }
}

TEST(FormatAmount, UsesTheProcessSeparators)
{
    testing::SeparatorGuard separators('.', ',');
    EXPECT_EQ(FormatAmount(1234567.0), "1.234.567");
    EXPECT_EQ(FormatAmount(1.5e18), "1,5E18");
    // The separators are looked up at the time of the call, so a change in the middle of a test
    // takes effect at once.
    SetSeparators(' ', ',');
    EXPECT_EQ(FormatAmount(-1234567.0), "-1 234 567");
}

TEST(RowLine, FieldsAreMinimumWidthsAndNeverCut)
{
    testing::SeparatorGuard separators(',', '.');
    struct Case {
        RowLine line;
        const char* expected;
    };
    const Case cases[] = {
        {MakeRowLine(1, 2005, 9, 103124.67, 19791.67, 83333, 103124.67, 9916667),
         "  1 (2005/ 9)   103,125    19,792    83,333     103,125   9,916,667"},
        {MakeRowLine(3, 2005, 11, -337, -3.4, -334, -1020, 0),
         "  3 (2005/11)      -337        -3      -334      -1,020           0"},
        // Widths that overflow push the rest right: this row is 75 bytes.
        {MakeRowLine(1, 2005, 7, 1099243191.3, 25501368.1, 1073741823, 1099243191.3, 1073741824),
         "  1 (2005/ 7)1,099,243,19125,501,3681,073,741,8231,099,243,1911,073,741,824"},
        {MakeRowLine(1000, 12345, 123, 0, 0, 0, 0, 0),
         "1000 (12345/123)         0         0         0           0           0"},
        {MakeRowLine(INT32_MIN, -1, -10, 0, 0, 0, 0, 0),
         "-2147483648 (  -1/-10)         0         0         0           0           0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line.view(), c.expected);
    }
    // These two checks pick rows by position, so a case inserted before them shifts what they
    // measure. In the third row the amounts exceed their columns by 3, 0, 3, 1 and 1 bytes: 67 + 8
    // = 75.
    EXPECT_EQ(cases[0].line.view().size(), 67u);
    EXPECT_EQ(cases[2].line.view().size(), 75u);
}

struct DateCase {
    int kubunKaisuu;
    YearMonth start;
    std::vector<YearMonth> following;
};

TEST(NextPaymentMonth, StepsByOnePeriodWithoutCorrectingMonths)
{
    // With 12 payments a year, a month of 12 or more is followed by month 1 of the next year, so
    // 13 gives 1, not 14 - 12 = 2. With 2 a year, 6 is added and 12 taken off if the sum passes
    // 12: 13 gives 7. Months below 1 just count up, as in -3 to -2 or -3 to 3.
    const DateCase cases[] = {
        {12, {2005, 12}, {{2006, 1}, {2006, 2}}},
        {12, {2005, 0}, {{2005, 1}, {2005, 2}}},
        {12, {2005, 13}, {{2006, 1}, {2006, 2}}},
        {12, {2005, -3}, {{2005, -2}, {2005, -1}}},
        {2, {2005, 7}, {{2006, 1}, {2006, 7}, {2007, 1}}},
        {2, {2005, 6}, {{2005, 12}, {2006, 6}, {2006, 12}}},
        {2, {2005, 0}, {{2005, 6}, {2005, 12}, {2006, 6}}},
        {2, {2005, 13}, {{2006, 7}, {2007, 1}}},
        {2, {2005, -3}, {{2005, 3}, {2005, 9}, {2006, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kubunKaisuu << " from " << c.start.year << "/" << c.start.month);
        YearMonth date = c.start;
        for (const YearMonth& expected : c.following) {
            date = NextPaymentMonth(date.year, date.month, c.kubunKaisuu);
            EXPECT_EQ(date.year, expected.year);
            EXPECT_EQ(date.month, expected.month);
        }
    }
}

TEST(NextPaymentMonth, YearOverflowRaises)
{
    EXPECT_THROW(NextPaymentMonth(INT32_MAX, 12, 12), EIntOverflow);
    EXPECT_THROW(NextPaymentMonth(INT32_MAX, 7, 2), EIntOverflow);
    // Month 6 leads to month 12 of the same year, so even the last year representable raises
    // nothing here.
    EXPECT_EQ(NextPaymentMonth(INT32_MAX, 6, 2), (YearMonth{INT32_MAX, 12}));
}

}  // namespace
}  // namespace hensai
