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

// Writes all the bytes to an open file, going on after interruptions; a
// write that falls short raises EWriteError.
void WriteAll(int fd, std::string_view bytes);

// Writes the bytes to a hidden temporary file beside the target, flushes
// them to disk and renames the file over the target: the target holds its
// old content or the whole new one, never a part, whatever stops the save
// (a kill included); a new target appears only with the whole listing. A
// replaced file's permission bits, extended attributes and ACLs (and its
// owner and group, where we may set them) stay; a symbolic link keeps
// pointing to the new file, where the kernel's protected-symlinks rule would
// follow it. What is not a regular file (a device, a pipe) and names of open
// files (/dev/stdout, /dev/fd/N, /proc/PID/fd/N) are written in place, an
// open file of ours through its own descriptor.
//
// Refused before anything is written, with EFCreateError: a missing folder, a
// new file in a folder we may not write in, a file with no write permission
// bit (even for root) or that we may not write, one another process holds
// locked (flock), a name too long for the file system, a link we may not
// follow; and, saying why, what a rename cannot replace whole: a file with
// other hard links, a file in a folder we may not write in. A failed write
// (EWriteError; EFCreateError if the rename fails, as for a name the file
// system refuses, or a new name another save took meanwhile), an error
// raised by the bytes or a stopped save removes the temporary file and
// leaves the target untouched.
void WriteListingFile(const std::string& path, const ListingBytes& bytes);

// On SIGINT, SIGTERM and SIGHUP, removes the temporary file of a save in
// progress (never the only whole copy: the target is replaced by a rename
// alone), then ends as the signal would. Signals ignored when this is called stay ignored.
void RemoveSaveFilesOnSignals();

}  // namespace hensai
