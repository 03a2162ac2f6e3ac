/*
 * Produces a listing in pieces from one reused buffer. The first call to Next puts the header in
 * front of the rows; later calls carry on from the saved state until the last row or an error.
 * Because an error is stored and not thrown, a caller that has received an empty piece must ask
 * Error whether the listing is complete.
 */
#include "calc/listing_text.h"

#include <cstring>

#include "calc/cp932.h"

namespace hensai {

namespace {
constexpr std::size_t kPieceSize = 1 << 16;
// A row may start at the last byte before kPieceSize, so there is room beyond it for one longest
// row, its line end and the slack.
constexpr std::size_t kPieceRoom = kPieceSize + kMaxRowLineSize + 2 + kRowLineSlack;

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }
}  // namespace

ListingText::ListingText(const ScheduleStepper& stepper, std::int64_t rows, const Separators& separators,
                         ListingEncoding encoding)
    : stepper_(stepper),
      state_(Start(stepper)),
      end_(rows + 1),
      separators_(separators),
      encoding_(encoding),
      // Rows hold nothing but ASCII and the separators.
      asciiRows_(IsAscii(separators.group) && IsAscii(separators.decimal)),
      piece_(std::make_unique_for_overwrite<char[]>(kPieceRoom))
{
}

char* ListingText::PutEnd(char* out) const
{
    if (encoding_ == ListingEncoding::Cp932CrLf)
        *out++ = '\r';
    *out++ = '\n';
    return out;
}

char* ListingText::PutLine(char* out, std::string_view line) const
{
    if (encoding_ == ListingEncoding::Utf8Lf) {
        const std::string utf8 = Cp932ToUtf8(line);
        std::memcpy(out, utf8.data(), utf8.size());
        return PutEnd(out + utf8.size());
    }
    std::memcpy(out, line.data(), line.size());
    return PutEnd(out + line.size());
}

std::string_view ListingText::Next()
{
    char* const begin = piece_.get();
    char* out = begin;
    if (!headerMade_) {
        headerMade_ = true;
        out = PutLine(out, MakeHeaderLine());
    }
    if (error_ || state_.next >= end_)
        return {begin, static_cast<std::size_t>(out - begin)};

    // ASCII has the same bytes in code page 932 and UTF-8, so such rows need no conversion.
    const bool direct = encoding_ == ListingEncoding::Cp932CrLf || asciiRows_;
    char* const full = begin + kPieceSize;
    try {
        // The visit encloses the loop, so the stepper's type is resolved once a piece, not once a
        // row.
        std::visit(
            [&](const auto& method) {
                while (state_.next < end_ && out < full) {
                    const ListingRow row = method.Row(state_);
                    if (direct)
                        out = PutEnd(PutRowLine(out, row, separators_));
                    else
                        out = PutLine(out, MakeRowLine(row, separators_).view());
                    method.Advance(state_, row);
                }
            },
            stepper_);
    } catch (...) {
        // out moves only after a whole line is written, so the rows finished before the error are
        // still returned, with no partial row after them.
        error_ = std::current_exception();
    }
    return {begin, static_cast<std::size_t>(out - begin)};
}

}  // namespace hensai
