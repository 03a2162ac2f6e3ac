// Writing a listing to a file, for the window's save and the command line's -o.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace hensai {

// The bytes to write, a piece at a time: each call gives the next piece, and
// an empty one at the end.
using ListingBytes = std::function<std::string_view()>;

// Raised by a ListingBytes to abandon the save.
class SaveStopped : public std::exception {
public:
    const char* what() const noexcept override { return "save stopped"; }
};

// Creates or empties the file and writes the bytes. The file is locked
// against other writers first, and a read-only file is refused even where
// the system would let us write it. Raises EFCreateError (the file is then
// left as it was) or EWriteError (a short write).
void WriteListingFile(const std::string& path, const ListingBytes& bytes);

}  // namespace hensai
