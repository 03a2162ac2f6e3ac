// Any text given to the integer conversion: a number, or the conversion
// error with the whole text in its message; never anything else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/number/errors.h"
#include "calc/terms/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::int32_t value = hensai::ParseInteger(text);
        // The number written out reads back the same.
        if (hensai::ParseInteger(std::to_string(value)) != value)
            std::abort();
    } catch (const hensai::EConvertError& error) {
        // Compared as the error box shows it: up to a NUL the text may hold.
        if (std::string(error.what()) != ("'" + text + "' は整数ではありません").c_str())
            std::abort();
    }
    return 0;
}
