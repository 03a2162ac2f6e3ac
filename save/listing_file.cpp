#include "save/listing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

#include "calc/errors.h"

namespace hensai {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool Close()
    {
        return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names once every symbolic link at its end is followed:
// replacing that file keeps the links. A dangling link names the file to
// be created.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        std::string link(PATH_MAX, '\0');
        const ssize_t size = ::readlink(path.c_str(), link.data(), link.size());
        if (size < 0)
            break;
        link.resize(static_cast<std::size_t>(size));
        path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
    }
    return path;
}

void WriteAllPieces(int fd, const ListingBytes& bytes)
{
    for (std::string_view piece = bytes(); !piece.empty(); piece = bytes())
        WriteAll(fd, piece);
}

bool HasWriteBit(const struct stat& status) { return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// Something that is not a regular file (a device, a pipe) cannot be replaced
// by renaming: it is written in place, as it stands.
void WriteInPlace(const std::string& path, const std::string& target, const ListingBytes& bytes)
{
    const FileDescriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !HasWriteBit(status) ||
        ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        throw EFCreateError(path);
    WriteAllPieces(file.get(), bytes);
}

// A file this save made, removed again when the save fails: unless kept.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(std::string path) : path_(std::move(path)) {}
    ~RemovedUnlessKept()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

// A temporary file beside the target, removed again unless it has taken
// the target's place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) : path_(folder + "/.hensai-save-XXXXXX")
    {
        file_ = FileDescriptor(::mkostemp(path_.data(), O_CLOEXEC));
        if (file_.get() >= 0)
            removal_.emplace(path_);
    }

    bool IsOpen() const { return file_.get() >= 0; }
    int get() const { return file_.get(); }
    const std::string& Path() const { return path_; }
    bool Close() { return file_.Close(); }
    void Kept() { removal_->Keep(); }

private:
    std::string path_;
    FileDescriptor file_;
    std::optional<RemovedUnlessKept> removal_;
};

// Takes on what the user set on the file it replaces: the permission bits,
// and the owner and group where this process may set them.
void TakeOnAttributes(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither may be set: the new file stays ours, as any new file would.
    }
    // After the owner: setting it may clear the set-ID bits.
    ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw EWriteError();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void WriteListingFile(const std::string& path, const ListingBytes& bytes)
{
    const std::string target = FollowLinks(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
        WriteInPlace(path, target, bytes);
        return;
    }

    // Refused before anything is written: a read-only file (even for root,
    // who could write it), one we may not write, one another process holds
    // locked, a folder that is missing or not ours to write.
    FileDescriptor held;
    // An empty file made only to claim the name goes again if the save fails.
    std::optional<RemovedUnlessKept> claim;
    if (exists) {
        if (S_ISDIR(old.st_mode) || !HasWriteBit(old) || ::access(target.c_str(), W_OK) != 0)
            throw EFCreateError(path);
        held = FileDescriptor(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    } else {
        // Creating the file now also asks the file system whether it takes the name.
        held = FileDescriptor(::open(target.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (held.get() >= 0) {
            claim.emplace(target);
            ::fstat(held.get(), &old);
        }
    }
    if (held.get() < 0 || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
        throw EFCreateError(path);

    const std::string folder = FolderOf(target);
    TemporaryFile temporary(folder);
    if (!temporary.IsOpen())
        throw EFCreateError(path);
    TakeOnAttributes(temporary.get(), old);

    // The new bytes reach the disk before they take the old file's place, so
    // that the target holds the old listing or the whole new one, never a part.
    WriteAllPieces(temporary.get(), bytes);
    if (::fsync(temporary.get()) != 0 || !temporary.Close())
        throw EWriteError();
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0)
        throw EFCreateError(path);
    temporary.Kept();
    if (claim)
        claim->Keep();

    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
}

}  // namespace hensai
