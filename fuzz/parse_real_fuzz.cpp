// Any text given to the rate's conversion, under either decimal separator:
// a number, or the conversion error with the whole text; and a number read
// stores as a double or overflows, nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/number/errors.h"
#include "calc/number/extended.h"
#include "calc/terms/parse.h"
#include "calc/terms/separators.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    hensai::SetSeparators(',', data[0] % 2 == 0 ? '.' : ',');
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const hensai::Extended value = hensai::ParseReal(text);
        try {
            hensai::Store(value);
        } catch (const hensai::EOverflow&) {
        }
    } catch (const hensai::EConvertError& error) {
        // Compared as the error box shows it: up to a NUL the text may hold.
        if (std::string(error.what()) != ("'" + text + "' は浮動小数点数ではありません").c_str())
            std::abort();
    }
    return 0;
}
