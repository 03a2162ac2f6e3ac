// Saving the listing to a text file.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace hensai {

// The listing box's text as the file holds it: every line in code page 932
// followed by CR LF, the last one included.
std::string ListingFileBytes(const QString& memoText);

// Creates or empties the file and writes the bytes in one write. The file is
// locked against other writers first, and a read-only file is refused even
// where the system would let us write it. Raises EFCreateError (the file is
// then left as it was) or EWriteError (a short write).
void WriteListingFile(const std::string& path, std::string_view bytes);

}  // namespace hensai
