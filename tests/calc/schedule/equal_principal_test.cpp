/*
 * Runs MakeGankinKintou on loans given as text and compares the listing line by line. Each run
 * reads the inputs into LoanTerms, which the schedule also changes: its Gankin is 0 after the full
 * default run. The listing is an in-memory list of lines, a header followed by one line for each
 * row. The failure tests look at both objects after an error, to see how far the run had come and
 * what it left behind.
 */
#include <gtest/gtest.h>

#include "calc/number/errors.h"
#include "calc/schedule/schedule.h"
#include "calc/text/make_listing.h"
#include "support/test_listing.h"

namespace hensai {
namespace {

using testing::MemoryListing;

// Runs the equal-principal schedule on the given texts; the listing starts
// with a stale line so a test can tell whether it was emptied.
struct EqualPrincipalRun {
    LoanTerms terms;
    MemoryListing listing;

    // The whole run happens during construction. If it throws, no object is left to look at, so
    // the failure tests set up the terms and the listing themselves.
    explicit EqualPrincipalRun(const LoanInputs& inputs)
    {
        listing.lines = {"previous"};
        ReadInput(inputs, terms);
        MakeGankinKintou(terms, listing);
    }
};

// The borrowing date is left at its default; a test that needs another sets it on the returned
// inputs.
LoanInputs Terms(const char* principal, const char* rate, const char* payments, const char* year,
                 const char* month, RepaymentInterval interval = RepaymentInterval::Monthly)
{
    LoanInputs inputs;
    inputs.Gankin = principal;
    inputs.Riritsu = rate;
    inputs.Kaisuu = payments;
    inputs.SyokaiNen = year;
    inputs.SyokaiTsuki = month;
    inputs.Kubun = interval;
    return inputs;
}

// The guard is a member, so the separators are set before each test body and stay in force while
// it runs. The expected lines depend on them for their commas.
class EqualPrincipal : public ::testing::Test {
    testing::SeparatorGuard separators_;
};

TEST_F(EqualPrincipal, DefaultTerms)
{
    EqualPrincipalRun run{LoanInputs{}};
    const auto& lines = run.listing.lines;
    // The header and 120 rows, which also shows that the stale line is gone.
    ASSERT_EQ(lines.size(), 121u);
    EXPECT_EQ(lines[0], MakeHeaderLine());
    EXPECT_EQ(lines[1], "  1 (2005/ 9)   103,125    19,792    83,333     103,125   9,916,667");
    // Totals add the unrounded payments and are rounded only for printing: 103,124.67 + 102,959.74
    // gives 206,084, one less than the sum of the two printed payments.
    EXPECT_EQ(lines[2], "  2 (2005/10)   102,960    19,627    83,333     206,084   9,833,334");
    EXPECT_EQ(lines[3], "  3 (2005/11)   102,795    19,462    83,333     308,879   9,750,001");
    EXPECT_EQ(lines[119], "119 (2015/ 7)    83,663       330    83,333  11,113,863      83,373");
    // The portion is cut to 83,333, and 119 of them repay 9,916,627. The last row repays the
    // remaining 83,373 so that the balance ends at 0.
    EXPECT_EQ(lines[120], "120 (2015/ 8)    83,538       165    83,373  11,197,401           0");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 67u) << "row " << i;
    EXPECT_EQ(run.terms.Gankin, 0.0);
}

TEST_F(EqualPrincipal, WorkedExamplesAndEdges)
{
    struct Case {
        const char* name;
        LoanInputs inputs;
        std::vector<std::pair<std::size_t, const char*>> rows;  // line index, text
        std::size_t lineCount;
    };
    // The portion is the principal divided by the count, with the fraction dropped towards zero,
    // and the last row takes what is left: 100 in three gives 33, 33 and 34, and -1000 gives -333
    // twice and then -334. Five yen in ten payments has a portion of 0, so all of it falls due in
    // row 10. Printed halves round up, as 612,812.5 does to 612,813.
    const Case cases[] = {
        {"twice yearly, exact halves",
         Terms("10000000", "2.375", "20", "2006", "2", RepaymentInterval::TwiceYearly),
         {{1, "  1 (2006/ 2)   618,750   118,750   500,000     618,750   9,500,000"},
          {2, "  2 (2006/ 8)   612,813   112,813   500,000   1,231,563   9,000,000"},
          {3, "  3 (2007/ 2)   606,875   106,875   500,000   1,838,438   8,500,000"},
          {4, "  4 (2007/ 8)   600,938   100,938   500,000   2,439,375   8,000,000"},
          {20, " 20 (2015/ 8)   505,938     5,938   500,000  11,246,875           0"}},
         21},
        {"one payment",
         Terms("1000000", "3", "1", "2006", "1"),
         {{1, "  1 (2006/ 1) 1,002,500     2,500 1,000,000   1,002,500           0"}},
         2},
        {"portion 33, last repays 34",
         Terms("100", "12", "3", "2005", "12"),
         {{1, "  1 (2005/12)        34         1        33          34          67"},
          {2, "  2 (2006/ 1)        34         1        33          68          34"},
          {3, "  3 (2006/ 2)        34         0        34         102           0"}},
         4},
        {"5 yen in ten payments: the total 5.5 prints as 6",
         Terms("5", "12", "10", "2005", "9"),
         {{1, "  1 (2005/ 9)         0         0         0           0           5"},
          {9, "  9 (2006/ 5)         0         0         0           0           5"},
          {10, " 10 (2006/ 6)         5         0         5           6           0"}},
         11},
        {"negative principal",
         Terms("-1000", "12", "3", "2005", "9"),
         {{1, "  1 (2005/ 9)      -343       -10      -333        -343        -667"},
          {2, "  2 (2005/10)      -340        -7      -333        -683        -334"},
          {3, "  3 (2005/11)      -337        -3      -334      -1,020           0"}},
         4},
        {"rate 0",
         Terms("10000000", "0", "3", "2005", "9"),
         {{1, "  1 (2005/ 9) 3,333,333         0 3,333,333   3,333,333   6,666,667"},
          {2, "  2 (2005/10) 3,333,333         0 3,333,333   6,666,666   3,333,334"},
          {3, "  3 (2005/11) 3,333,334         0 3,333,334  10,000,000           0"}},
         4},
        {"wide fields push the line to 75 bytes",
         Terms("2147483647", "2.375", "2", "2005", "7", RepaymentInterval::TwiceYearly),
         {{1, "  1 (2005/ 7)1,099,243,19125,501,3681,073,741,8231,099,243,1911,073,741,824"}},
         3},
        {"a count below 0 lists the header alone", Terms("10000000", "2.375", "-5", "2005", "9"), {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EqualPrincipalRun run{c.inputs};
        // The size must be right before the loop below indexes into the lines.
        ASSERT_EQ(run.listing.lines.size(), c.lineCount);
        EXPECT_EQ(run.listing.lines[0], MakeHeaderLine());
        for (const auto& [index, text] : c.rows)
            EXPECT_EQ(run.listing.lines[index], text) << "line " << index;
    }
}

TEST_F(EqualPrincipal, NegativeCountLeavesGankinUnchanged)
{
    EqualPrincipalRun run{Terms("10000000", "2.375", "-5", "2005", "9")};
    // No row is run for a count below 0, so nothing is taken from the balance.
    EXPECT_EQ(run.terms.Gankin, 10000000.0);
}

TEST_F(EqualPrincipal, FailuresBeforeTheListingLeaveItUntouched)
{
    struct Case {
        const char* principal;
        const char* message;
    };
    // Dividing by 0 payments fails while the portion is worked out. A principal of 10,000,000
    // gives a division by zero, but 0 divided by 0 is an invalid operation and has its own
    // message.
    for (const Case& c : {Case{"10000000", "0 による浮動小数点数除算"}, Case{"0", "不正な浮動小数点数演算命令"}}) {
        LoanTerms terms;
        ReadInput(Terms(c.principal, "2.375", "0", "2005", "9"), terms);
        MemoryListing listing;
        listing.lines = {"previous"};
        try {
            MakeGankinKintou(terms, listing);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The old line is still there, so the error came before the listing was emptied.
        EXPECT_EQ(listing.lines, std::vector<std::string>{"previous"});
        EXPECT_EQ(terms.Gankin, std::stod(c.principal));
    }
    {
        LoanTerms terms;
        ReadInput(Terms("0", "2.375", "0", "2005", "9"), terms);
        MemoryListing listing;
        EXPECT_THROW(MakeGankinKintou(terms, listing), EInvalidOp);
    }
}

TEST_F(EqualPrincipal, FailuresPartWayKeepTheRowsSoFar)
{
    {
        // The year passes 2147483647 after the row that carries it.
        LoanInputs inputs = Terms("1000", "12", "5", "2147483647", "11");
        // The borrowing date moves along with the first payment, so it stays one month before it.
        inputs.KariireNen = "2147483647";
        inputs.KariireTsuki = "10";
        LoanTerms terms;
        ReadInput(inputs, terms);
        MemoryListing listing;
        EXPECT_THROW(MakeGankinKintou(terms, listing), EIntOverflow);
        // The header and the rows for November and December remain. A third row would need the
        // following year, which does not fit 32 bits.
        ASSERT_EQ(listing.lines.size(), 3u);
        EXPECT_EQ(listing.lines[2], "  2 (2147483647/12)       208         8       200         418         600");
    }
    {
        // An absurd rate: the interest of the first row is beyond the double range.
        LoanTerms terms;
        ReadInput(Terms("1000000", "1e308", "3", "2005", "9"), terms);
        MemoryListing listing;
        EXPECT_THROW(MakeGankinKintou(terms, listing), EOverflow);
        // The listing was already emptied and given its header, but no row was added and the
        // balance was not reduced.
        EXPECT_EQ(listing.lines, std::vector<std::string>{std::string(MakeHeaderLine())});
        EXPECT_EQ(terms.Gankin, 1000000.0);
    }
    {
        // Each interest fits, but the running total overflows in the third row.
        LoanTerms terms;
        // The portion of 1 yen in three is 0, so each half-year's interest is the same 8.5e307.
        // Two of them make 1.7e308, which still fits a double; three make 2.55e308, which does
        // not.
        ReadInput(Terms("1", "1.7e310", "3", "2005", "9", RepaymentInterval::TwiceYearly), terms);
        MemoryListing listing;
        EXPECT_THROW(MakeGankinKintou(terms, listing), EOverflow);
        EXPECT_EQ(listing.lines.size(), 3u);
        // The third row would have repaid the yen, but the overflow comes before the balance is
        // changed.
        EXPECT_EQ(terms.Gankin, 1.0);
    }
}

}  // namespace
}  // namespace hensai
