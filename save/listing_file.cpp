#include "save/listing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "calc/errors.h"

namespace hensai {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens for writing only what may be replaced: not a file without any write
// permission bit (root could write it, but the user marked it read-only), and
// not one another process holds locked. Only then is a regular file emptied.
bool OpenForReplacing(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    return !S_ISREG(status.st_mode) || ::ftruncate(fd, 0) == 0;
}

}  // namespace

void WriteListingFile(const std::string& path, const ListingBytes& bytes)
{
    const FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!OpenForReplacing(file.get()))
        throw EFCreateError(path);

    for (std::string_view piece = bytes(); !piece.empty(); piece = bytes()) {
        while (!piece.empty()) {
            const ssize_t written = ::write(file.get(), piece.data(), piece.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw EWriteError();
            piece.remove_prefix(static_cast<std::size_t>(written));
        }
    }
}

}  // namespace hensai
