/*
 * Turns the typed input texts into numeric loan terms, then derives from them the monthly and
 * daily rates, the periods per year and the length of the first period. ReadInput drives the rest
 * and writes straight into the caller's LoanTerms. The first payment date must be stored before
 * ComputeFirstPeriod runs, because that function reads it back from the terms.
 */
#include "calc/terms/loan_terms.h"

#include <algorithm>

#include "calc/number/extended.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"

namespace hensai {

namespace {

// No century rule: every year divisible by 4 is a leap year.
std::int32_t MonthLength(std::int32_t year, std::int32_t month)
{
    if (month == 2)
        return year % 4 == 0 ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    return 31;
}

void ComputeFirstPeriod(std::int32_t y, std::int32_t m, std::int32_t d, LoanTerms& terms)
{
    // With the default dates, 2005-8-30 to 2005-9-25, this gives 1 month. Day 30 is not before day
    // 25, so the month is taken back and the days become 31 - 30 + 25 + 1 = 27.
    terms.KikanTsuki = SubInt(AddInt(MulInt(SubInt(terms.SyokaiNen, y), 12), terms.SyokaiTsuki), m);
    if (d >= terms.SyokaiHi) {
        terms.KikanTsuki = SubInt(terms.KikanTsuki, 1);
        terms.KikanHi = AddInt(AddInt(SubInt(MonthLength(y, m), d), terms.SyokaiHi), 1);
    } else {
        // Both the borrowing day and the payment day count, as in the branch above.
        terms.KikanHi = AddInt(SubInt(terms.SyokaiHi, d), 1);
    }
}

}  // namespace

std::string DefaultRate()
{
    std::string rate = LoanInputs().Riritsu;
    // ParseReal accepts just the process's separator, so the "." of the default must be swapped
    // before the text is read.
    std::replace(rate.begin(), rate.end(), '.', DecimalSeparator());
    return rate;
}

void ReadRate(const std::string& text, LoanTerms& terms)
{
    // Parsed before the first store, so a bad text leaves all the rates as they were.
    const Extended percent = ParseReal(text);
    terms.Riritsu = Store(Div(percent, 100));
    terms.RiritsuTsuki = Store(Div(terms.Riritsu, 12));
    terms.RiritsuHi = Store(Div(terms.Riritsu, 365));
    terms.RiritsuDecimal = ParseRateDecimal(text);
}

void ReadInput(const LoanInputs& inputs, LoanTerms& terms)
{
    terms.Gankin = ParseInteger(inputs.Gankin);

    ReadRate(inputs.Riritsu, terms);

    terms.KubunTsuki = inputs.Kubun == RepaymentInterval::Monthly ? 1 : 6;
    terms.KubunKaisuu = 12 / terms.KubunTsuki;

    terms.Kaisuu = ParseInteger(inputs.Kaisuu);

    const std::int32_t kariireNen = ParseInteger(inputs.KariireNen);
    const std::int32_t kariireTsuki = ParseInteger(inputs.KariireTsuki);
    const std::int32_t kariireHi = ParseInteger(inputs.KariireHi);

    terms.SyokaiNen = ParseInteger(inputs.SyokaiNen);
    terms.SyokaiTsuki = ParseInteger(inputs.SyokaiTsuki);
    terms.SyokaiHi = ParseInteger(inputs.SyokaiHi);

    ComputeFirstPeriod(kariireNen, kariireTsuki, kariireHi, terms);
}

}  // namespace hensai
