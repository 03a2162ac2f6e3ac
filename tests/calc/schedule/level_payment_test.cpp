/*
 * Runs the level payment schedule into a listing held in memory and checks the lines it writes,
 * character by character for worked examples and as figures read back from the columns for varied
 * terms. The fixture has two ways in: one reads input texts and expects success, the other takes
 * finished terms, so that a test can set fields directly, and expects a given error. Both start
 * from a listing with an old line in it. A run that succeeds must replace that line, while one
 * that fails before the listing begins must leave it. The power function behind the payment is
 * tested on its own first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/schedule.h"
#include "calc/text/make_listing.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::MemoryListing;

class LevelPayment : public ::testing::Test {
protected:
    // Reads the texts and runs the schedule on a listing that holds a stale line.
    MemoryListing Run(const LoanInputs& inputs)
    {
        LoanTerms terms;
        ReadInput(inputs, terms);
        MemoryListing listing;
        listing.lines = {"previous"};
        MakeGanriKintou(terms, listing);
        // Checked after the run: the balance goes down row by row, and the caller's terms must not
        // go down with it.
        EXPECT_EQ(terms.Gankin, std::stod(inputs.Gankin)) << "the balance is a working value";
        return listing;
    }

    // The listing a failing run leaves, after checking the error's kind and message.
    template <typename Kind>
    std::vector<std::string> RunFailing(const LoanTerms& terms, const char* message)
    {
        MemoryListing listing;
        listing.lines = {"previous"};
        // An error of another type is not caught here and fails the test through googletest.
        try {
            MakeGanriKintou(terms, listing);
            ADD_FAILURE() << "no error";
        } catch (const Kind& e) {
            EXPECT_STREQ(e.what(), message);
        }
        return listing.lines;
    }

    // Being a member, it is made before each test body and destroyed after it, as googletest
    // builds a new fixture for each test.
    testing::SeparatorGuard separators_;
};

// Principal and rate keep their defaults, 10,000,000 at 2.375 percent.
LoanInputs Terms(const char* payments, const char* firstYear, const char* firstMonth,
                 RepaymentInterval interval = RepaymentInterval::Monthly)
{
    LoanInputs inputs;
    inputs.Kaisuu = payments;
    inputs.SyokaiNen = firstYear;
    inputs.SyokaiTsuki = firstMonth;
    inputs.Kubun = interval;
    return inputs;
}

TEST_F(LevelPayment, PowerStoresAfterEveryMultiplication)
{
    const double x = 1 + 0.02375 / 12;
    EXPECT_EQ(x, 1.0019791666666666);
    // Differs from the correctly rounded power, 0.7887820093266715.
    EXPECT_EQ(Ruijou(x, -120), 0.7887820093266726);
    // A negative exponent gives the reciprocal of the positive power: (-2)^3 is -8 and its
    // reciprocal -0.125. With exponent 0 nothing is multiplied, so even 1e300, whose square would
    // overflow, gives 1.
    EXPECT_EQ(Ruijou(3.0, 5), 243.0);
    EXPECT_EQ(Ruijou(-2.0, -3), -0.125);
    EXPECT_EQ(Ruijou(0.0, 0), 1.0);
    EXPECT_EQ(Ruijou(1e300, 0), 1.0);
    // The last square is taken too: 1e200 squared overflows although 1e200^1 fits.
    EXPECT_THROW(Ruijou(1e200, 1), EOverflow);
    // The exponent has to be negated first, and 2147483648 does not fit in 32 bits. With base 0
    // the power itself is fine and its reciprocal divides by zero.
    EXPECT_THROW(Ruijou(2.0, INT32_MIN), EIntOverflow);
    EXPECT_THROW(Ruijou(0.0, -1), EZeroDivide);
}

struct ExampleCase {
    const char* name;
    LoanInputs inputs;
    std::size_t lineCount;
    std::vector<std::pair<std::size_t, const char*>> rows;
};

TEST_F(LevelPayment, WorkedExamples)
{
    // In the default terms a full month's interest on the loan would be 19,791, but the first
    // period bears only 17,568. Row 1 pays that difference of 2,223 less: 93,702 - 2,223 = 91,479.
    // The last row pays the 93,525 still owed plus 185 interest, 93,710. In the single payment
    // case the amounts fill their ten columns, so no space separates them.
    const ExampleCase cases[] = {
        {"default terms", LoanInputs{}, 121,
         {{1, "  1 (2005/ 9)    91,479    17,568    73,911      91,479   9,926,089"},
          {2, "  2 (2005/10)    93,702    19,645    74,057     185,181   9,852,032"},
          {3, "  3 (2005/11)    93,702    19,498    74,204     278,883   9,777,828"},
          {119, "119 (2015/ 7)    93,702       369    93,333  11,148,315      93,525"},
          {120, "120 (2015/ 8)    93,710       185    93,525  11,242,025           0"}}},
        {"twice yearly", Terms("20", "2006", "2", RepaymentInterval::TwiceYearly), 21,
         {{1, "  1 (2006/ 2)   562,448   116,526   445,922     562,448   9,554,078"},
          {2, "  2 (2006/ 8)   564,672   113,454   451,218   1,127,120   9,102,860"},
          {3, "  3 (2007/ 2)   564,672   108,096   456,576   1,691,792   8,646,284"},
          {20, " 20 (2015/ 8)   564,665     6,626   558,039  11,291,209           0"}}},
        {"later first payment", Terms("120", "2005", "11"), 121,
         {{1, "  1 (2005/11)    91,848    57,151    34,697      91,848   9,965,303"},
          {2, "  2 (2005/12)    94,072    19,722    74,350     185,920   9,890,953"},
          {3, "  3 (2006/ 1)    94,072    19,575    74,497     279,992   9,816,456"},
          {120, "120 (2015/10)    94,105       185    93,920  11,286,449           0"}}},
        {"long first period: negative principal, balance above the loan", Terms("120", "2007", "9"), 121,
         {{1, "  1 (2007/ 9)    95,921   492,568  -396,647      95,921  10,396,647"},
          {2, "  2 (2007/10)    98,144    20,576    77,568     194,065  10,319,079"}}},
        {"one payment takes both the last-payment and the first-row rules", Terms("1", "2005", "9"), 2,
         {{1, "  1 (2005/ 9)10,017,568    17,56810,000,000  10,017,568           0"}}},
        {"a negative count lists the header alone", Terms("-5", "2005", "9"), 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryListing listing = Run(c.inputs);
        // A wrong count stops the test here, before the indexes below could run past the end.
        ASSERT_EQ(listing.lines.size(), c.lineCount);
        EXPECT_EQ(listing.lines[0], MakeHeaderLine());
        for (const auto& [index, text] : c.rows)
            EXPECT_EQ(listing.lines[index], text) << "line " << index;
    }
}

TEST_F(LevelPayment, LongFirstPeriodStillEndsAtZero)
{
    const MemoryListing listing = Run(Terms("120", "2007", "9"));
    ASSERT_EQ(listing.lines.size(), 121u);
    const std::string& last = listing.lines[120];
    EXPECT_EQ(last.substr(0, 23), "120 (2017/ 8)    98,173");
    // The balance column starts at 55 and is twelve wide. It ends at zero even though row 1 raised
    // the balance above the loan.
    EXPECT_EQ(last.substr(55), "           0");
}

TEST_F(LevelPayment, RowsOfTheWorkedExamplesAre67Bytes)
{
    // 67 is a label of 13, four columns of 10, 10, 10 and 12, and a balance of 12. size() counts
    // bytes, and the header has to match as well.
    for (const LoanInputs& inputs :
         {LoanInputs{}, Terms("20", "2006", "2", RepaymentInterval::TwiceYearly), Terms("120", "2005", "11")}) {
        const MemoryListing listing = Run(inputs);
        for (const std::string& line : listing.lines)
            EXPECT_EQ(line.size(), 67u) << line;
    }
}

TEST_F(LevelPayment, PowerAtTheEdgeOfTheDoubleRange)
{
    // R is about 7.9e-226, D rounds to 1, and P is one month's interest: only
    // the last row repays principal.
    const MemoryListing listing = Run(Terms("262143", "2005", "9"));
    ASSERT_EQ(listing.lines.size(), 262144u);
    EXPECT_EQ(listing.lines[1], "  1 (2005/ 9)    17,568    17,568         0      17,568  10,000,000");
    EXPECT_EQ(listing.lines[2], "  2 (2005/10)    19,791    19,791         0      37,359  10,000,000");
    // Taken from the end of the line, because a six-digit row number is wider than the usual label
    // and shifts the columns.
    EXPECT_EQ(listing.lines.back().substr(listing.lines.back().size() - 12), "           0");

    // 262143 is 2^18 - 1 and needs 18 squarings, the last giving about 1e225. 262144 has one more
    // binary digit, and its extra squaring would reach about 1e450, beyond a double.
    LoanTerms terms;
    ReadInput(Terms("262144", "2005", "9"), terms);
    EXPECT_EQ(RunFailing<EOverflow>(terms, "浮動小数点数のオーバーフロー"), std::vector<std::string>{"previous"});
}

TEST_F(LevelPayment, FailuresBeforeTheListingLeaveItUntouched)
{
    LoanTerms defaults;
    ReadInput(LoanInputs{}, defaults);
    const std::vector<std::string> untouched{"previous"};

    // Each case starts again from the defaults, so that its own change alone causes the error.
    // With no payments the power is 1, and the payment's divisor, 1 less the power, is zero.
    LoanTerms terms = defaults;
    terms.Kaisuu = 0;
    EXPECT_EQ(RunFailing<EZeroDivide>(terms, "0 による浮動小数点数除算"), untouched);

    terms = defaults;
    // At a rate of zero the power is 1 for any count, which gives the same zero divisor.
    terms.RiritsuTsuki = terms.RiritsuHi = 0;
    EXPECT_EQ(RunFailing<EZeroDivide>(terms, "0 による浮動小数点数除算"), untouched);

    // A rate so small that 1 + r is exactly 1.
    terms = defaults;
    terms.RiritsuTsuki = 1e-20;
    EXPECT_EQ(RunFailing<EZeroDivide>(terms, "0 による浮動小数点数除算"), untouched);

    terms = defaults;
    // The count is negated to form the exponent, which fails for the smallest 32-bit value.
    terms.Kaisuu = INT32_MIN;
    EXPECT_EQ(RunFailing<EIntOverflow>(terms, "整数のオーバーフロー"), untouched);

    terms = defaults;
    terms.KikanTsuki = INT32_MAX;
    EXPECT_EQ(RunFailing<EIntOverflow>(terms, "整数のオーバーフロー"), untouched);

    terms = defaults;
    terms.KubunTsuki = 6;
    terms.KubunKaisuu = 2;
    // A negative count turns into the positive exponent 32768, or 2^15. The half-yearly factor is
    // 1.011875, and the final squaring would reach its 65536th power, about 1e336.
    terms.Kaisuu = -32768;
    EXPECT_EQ(RunFailing<EOverflow>(terms, "浮動小数点数のオーバーフロー"), untouched);
}

TEST_F(LevelPayment, YearOverflowKeepsTheRowsSoFar)
{
    LoanTerms terms;
    ReadInput(LoanInputs{}, terms);
    terms.SyokaiNen = INT32_MAX;
    terms.SyokaiTsuki = 11;
    // Rows 1 and 2 fall in months 11 and 12 of the largest year; the step to the next January
    // overflows. The header and both rows have been written by then and stay.
    const std::vector<std::string> lines = RunFailing<EIntOverflow>(terms, "整数のオーバーフロー");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], MakeHeaderLine());
    EXPECT_EQ(lines[2].substr(0, 19), "  2 (2147483647/12)");
}

// The figures of a row, read back from its fixed columns.
struct Row {
    double payment, interest, principal, total, balance;
};

// Drops the grouping commas and the padding but keeps a minus sign, so "-396,647" reads as
// -396647.
double Amount(const std::string& field)
{
    std::string digits;
    std::copy_if(field.begin(), field.end(), std::back_inserter(digits), [](char c) { return c != ',' && c != ' '; });
    return std::stod(digits);
}

// Cuts by position, not at spaces, since full columns touch each other. The offsets hold for row
// numbers of up to three digits.
Row ParseRow(const std::string& line)
{
    return {Amount(line.substr(13, 10)), Amount(line.substr(23, 10)), Amount(line.substr(33, 10)),
            Amount(line.substr(43, 12)), Amount(line.substr(55, 12))};
}

TEST_F(LevelPayment, InvariantsHoldOverVariedTerms)
{
    struct Case {
        const char* principal;
        const char* rate;
        const char* payments;
        RepaymentInterval interval;
        const char* borrowYear;
        const char* borrowMonth;
        const char* borrowDay;
    };
    // The terms include loans of 1 and 99 yen, where rounding weighs most, a negative loan, and
    // borrowing dates on February 29 and on the 31st.
    const Case cases[] = {
        {"10000000", "2.375", "120", RepaymentInterval::Monthly, "2005", "8", "30"},
        {"10000000", "2.375", "2", RepaymentInterval::Monthly, "2005", "8", "10"},
        {"12345678", "0.5", "360", RepaymentInterval::Monthly, "2004", "2", "29"},
        {"99", "15", "35", RepaymentInterval::Monthly, "2003", "1", "1"},
        {"5000000", "7.25", "30", RepaymentInterval::TwiceYearly, "2005", "3", "31"},
        {"1", "2.375", "12", RepaymentInterval::Monthly, "2005", "8", "30"},
        {"-3000000", "4", "48", RepaymentInterval::Monthly, "2005", "6", "1"},
        {"80000000", "1.2", "70", RepaymentInterval::TwiceYearly, "2004", "9", "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.principal) + " at " + c.rate + " in " + c.payments);
        LoanInputs inputs;
        inputs.Gankin = c.principal;
        inputs.Riritsu = c.rate;
        inputs.Kaisuu = c.payments;
        inputs.Kubun = c.interval;
        inputs.KariireNen = c.borrowYear;
        inputs.KariireTsuki = c.borrowMonth;
        inputs.KariireHi = c.borrowDay;
        const MemoryListing listing = Run(inputs);
        ASSERT_EQ(listing.lines.size(), static_cast<std::size_t>(std::stoi(c.payments)) + 1);

        double principals = 0, interests = 0, balance = 0, total = 0;
        // Starts at 1 to pass over the header. Balance and total are overwritten by each row, so
        // after the loop they are those of the last one.
        for (std::size_t i = 1; i < listing.lines.size(); ++i) {
            const Row row = ParseRow(listing.lines[i]);
            EXPECT_EQ(row.payment, row.principal + row.interest) << "row " << i;
            principals += row.principal;
            interests += row.interest;
            balance = row.balance;
            total = row.total;
        }
        // The amounts are whole yen, so the sums are exact: whatever the rounding in between, the
        // principal parts must add up to the loan.
        EXPECT_EQ(principals, std::stod(c.principal));
        EXPECT_EQ(balance, 0.0);
        EXPECT_EQ(total, std::stod(c.principal) + interests);
    }
}

}  // namespace
}  // namespace hensai
