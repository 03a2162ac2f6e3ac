// The loan's terms, read from the window's nine input texts and its
// interval choice, with the rates and the first period derived from them.
#pragma once

#include <cstdint>
#include <string>

#include "calc/terms/rate_decimal.h"

namespace hensai {

enum class RepaymentInterval { Monthly, TwiceYearly };  // "毎月", "年２回"

// The raw texts of the input boxes, exactly as typed; the defaults are the
// window's starting texts.
struct LoanInputs {
    std::string Gankin = "10000000";
    std::string KariireNen = "2005";
    std::string KariireTsuki = "8";
    std::string KariireHi = "30";
    std::string Riritsu = "2.375";
    std::string Kaisuu = "120";
    std::string SyokaiNen = "2005";
    std::string SyokaiTsuki = "9";
    std::string SyokaiHi = "25";
    RepaymentInterval Kubun = RepaymentInterval::Monthly;
};

// The starting rate written with the locale's decimal separator, so that it
// reads under any locale: what hensai-cli and a plan file take when no rate is given.
std::string DefaultRate();

struct LoanTerms {
    double Gankin = 0;        // yen
    double Riritsu = 0;       // fraction per year
    double RiritsuTsuki = 0;  // fraction per month
    double RiritsuHi = 0;     // fraction per day (365-day year)
    std::int32_t Kaisuu = 0;
    std::int32_t KubunTsuki = 0;   // months per period: 1 or 6
    std::int32_t KubunKaisuu = 0;  // periods per year: 12 or 2
    std::int32_t KikanTsuki = 0;   // whole months of the first period
    std::int32_t KikanHi = 0;      // days of the first period beyond them
    std::int32_t SyokaiNen = 0;
    std::int32_t SyokaiTsuki = 0;
    std::int32_t SyokaiHi = 0;
    RateDecimal RiritsuDecimal;  // the rate text as a decimal, for rises summed on it
};

// Converts the inputs in their fixed order, storing each field as soon as it
// is known: a failure leaves the fields before it written, the rest as they were.
void ReadInput(const LoanInputs& inputs, LoanTerms& terms);

// The rate text's step of ReadInput: the rates and the decimal.
void ReadRate(const std::string& text, LoanTerms& terms);

}  // namespace hensai
