// The loan's nine texts, its interval and a method, from random bytes: the
// terms are read and the listing made, its first rows at most. Every failure
// is one of the program's error kinds with its message, and the text made at
// once equals the rows made one by one.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/number/errors.h"
#include "calc/text/listing.h"
#include "calc/text/listing_text.h"
#include "calc/terms/loan_terms.h"
#include "calc/schedule/schedule.h"

namespace {

using namespace hensai;

// Enough rows to reach the last payment of short loans; few enough to stay quick.
constexpr std::int64_t kMostRows = 2000;

// One of the program's kinds with its message; a text in a message is one
// of the inputs, compared as the error box shows it (up to a NUL).
bool IsKnownFailure(const Error& error, const LoanInputs& inputs)
{
    const std::string message = error.what();
    if (dynamic_cast<const EConvertError*>(&error) != nullptr) {
        if (message == EConvertError::NotReal(inputs.Riritsu).what())
            return true;
        for (const std::string* text : {&inputs.Gankin, &inputs.KariireNen, &inputs.KariireTsuki, &inputs.KariireHi,
                                        &inputs.Kaisuu, &inputs.SyokaiNen, &inputs.SyokaiTsuki, &inputs.SyokaiHi}) {
            if (message == EConvertError::NotInteger(*text).what())
                return true;
        }
        return false;
    }
    return (dynamic_cast<const EIntOverflow*>(&error) != nullptr && message == EIntOverflow().what()) ||
           (dynamic_cast<const EZeroDivide*>(&error) != nullptr && message == EZeroDivide().what()) ||
           (dynamic_cast<const EInvalidOp*>(&error) != nullptr && message == EInvalidOp().what()) ||
           (dynamic_cast<const EOverflow*>(&error) != nullptr && message == EOverflow().what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    LoanInputs inputs;
    for (std::string* text : {&inputs.Gankin, &inputs.KariireNen, &inputs.KariireTsuki, &inputs.KariireHi,
                              &inputs.Riritsu, &inputs.Kaisuu, &inputs.SyokaiNen, &inputs.SyokaiTsuki,
                              &inputs.SyokaiHi})
        *text = input.ConsumeRandomLengthString(24);
    inputs.Kubun = input.ConsumeBool() ? RepaymentInterval::TwiceYearly : RepaymentInterval::Monthly;
    const RepaymentMethod method = input.ConsumeBool() ? RepaymentMethod::LevelPayment : RepaymentMethod::EqualPrincipal;

    try {
        LoanTerms terms;
        ReadInput(inputs, terms);
        const ScheduleStepper stepper = MakeStepper(method, terms);
        const std::int64_t rows = std::min(RowCount(stepper), kMostRows);

        ListingText text(stepper, rows, Separators{}, ListingFormat::TextCp932);
        std::string bytes;
        for (std::string_view piece = text.Next(); !piece.empty(); piece = text.Next())
            bytes += piece;

        std::string expected = std::string(MakeHeaderLine()) + "\r\n";
        ScheduleState state = Start(stepper);
        try {
            RunRows(stepper, state, rows + 1, [&](const ListingRow& row) {
                expected += MakeRowLine(row, Separators{}).view();
                expected += "\r\n";
            });
        } catch (const Error& error) {
            if (!IsKnownFailure(error, inputs) || !text.Error())
                std::abort();
        }
        if (bytes != expected)
            std::abort();

        // The records of the same rows, in both forms, end where the text does.
        for (const ListingFormat format : {ListingFormat::Csv, ListingFormat::JsonLines}) {
            ListingText records(stepper, rows, Separators{}, format);
            std::size_t lines = 0;
            for (std::string_view piece = records.Next(); !piece.empty(); piece = records.Next())
                lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
            const auto textLines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
            if (lines != (format == ListingFormat::Csv ? textLines : textLines - 1))
                std::abort();
        }
    } catch (const Error& error) {
        if (!IsKnownFailure(error, inputs))
            std::abort();
    }
    return 0;
}
