// The bytes of a listing, made a piece at a time so that a listing of any
// length can be written out in bounded memory.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>

#include "calc/schedule.h"

namespace hensai {

enum class ListingEncoding {
    Cp932CrLf,  // as the window saves: code page 932, CR LF after every line
    Utf8Lf,     // for terminals
};

class ListingText {
public:
    // The header and the rows from 1 up to `rows` (fewer when an error ends them).
    ListingText(const ScheduleStepper& stepper, std::int64_t rows, const Separators& separators,
                ListingEncoding encoding);

    // The next piece, up to about 64 KiB of whole lines, valid until the
    // next call; empty once everything has been given.
    std::string_view Next();

    // The error that ended the rows early, if one did; it is kept, not raised.
    std::exception_ptr Error() const { return error_; }

    std::int64_t RowsMade() const { return state_.next - 1; }

private:
    char* PutLine(char* out, std::string_view line) const;
    char* PutEnd(char* out) const;

    ScheduleStepper stepper_;
    ScheduleState state_;
    std::int64_t end_;
    Separators separators_;
    ListingEncoding encoding_;
    bool asciiRows_;
    bool headerMade_ = false;
    std::exception_ptr error_;
    std::unique_ptr<char[]> piece_;
};

}  // namespace hensai
