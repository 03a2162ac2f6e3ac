#include "save/listing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/number/errors.h"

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

// Files a save has made and not yet kept, for the signal handler to remove:
// a fixed table, since the handler may neither allocate nor lock.
struct PendingRemoval {
    std::atomic<int> state{0};  // free, being written, ready
    char path[PATH_MAX]{};
};
enum : int { kFree, kWriting, kReady };
PendingRemoval pendingRemovals[8];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemovePendingAndEnd(int signal)
{
    for (PendingRemoval& pending : pendingRemovals)
        if (pending.state.load() == kReady)
            ::unlink(pending.path);
    // The handler was reset on entry: the signal now ends us as it would have.
    ::raise(signal);
}

PendingRemoval* RegisterRemoval(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return nullptr;
    for (PendingRemoval& pending : pendingRemovals) {
        int expected = kFree;
        if (pending.state.compare_exchange_strong(expected, kWriting)) {
            std::memcpy(pending.path, path.c_str(), path.size() + 1);
            pending.state.store(kReady);
            return &pending;
        }
    }
    return nullptr;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's protected-symlinks rule, applied whatever the machine's
// setting: in a sticky, world-writable folder only a link owned by us or by
// the folder's owner is followed, so no one can plant a link there that
// sends our save onto a file of their choosing.
bool MayFollow(const std::string& link, const struct stat& linkStatus)
{
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0)
        return false;
    if ((folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & S_IWOTH) == 0)
        return true;
    return linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid;
}

// The file a path names once every symbolic link at its end is followed:
// replacing that file keeps the links. A dangling link names the file to
// be created. A link that may not be followed refuses the save.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        if (!MayFollow(current, status))
            throw EFCreateError(path);
        std::string link(PATH_MAX, '\0');
        const ssize_t size = ::readlink(current.c_str(), link.data(), link.size());
        if (size < 0)
            break;
        link.resize(static_cast<std::size_t>(size));
        current = link.starts_with('/') ? link : FolderOf(current) + "/" + link;
    }
    return current;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Names that stand for an open file rather than a place: /dev/stdout and
// its kin, /dev/fd/N and /proc/PID/fd/N. Ours give the descriptor number.
struct OpenFileName {
    bool ours;
    int fd;
};

std::optional<OpenFileName> ParseOpenFileName(std::string_view path)
{
    static constexpr std::pair<std::string_view, int> kStandard[] = {
        {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& [name, fd] : kStandard)
        if (path == name)
            return OpenFileName{true, fd};

    std::string_view process = "self";
    if (path.starts_with("/dev/fd/")) {
        path.remove_prefix(8);
    } else if (path.starts_with("/proc/")) {
        path.remove_prefix(6);
        const std::size_t slash = path.find('/');
        if (slash == std::string_view::npos || !path.substr(slash).starts_with("/fd/"))
            return std::nullopt;
        process = path.substr(0, slash);
        path.remove_prefix(slash + 4);
        if (process != "self" && process != "thread-self" && !AllDigits(process))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!AllDigits(path) || path.size() > 9)
        return std::nullopt;
    const bool ours =
        process == "self" || process == "thread-self" || process == std::to_string(::getpid());
    return OpenFileName{ours, std::stoi(std::string(path))};
}

void WriteAllPieces(int fd, const ListingBytes& bytes)
{
    for (std::string_view piece = bytes(); !piece.empty(); piece = bytes())
        WriteAll(fd, piece);
}

bool HasWriteBit(const struct stat& status) { return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// An open file named by its descriptor is written where it stands: one of
// ours through a copy of the descriptor, so an appending one keeps
// appending; another process's by appending too.
void WriteToOpenFile(const std::string& path, const OpenFileName& name, const ListingBytes& bytes)
{
    const FileDescriptor file(name.ours ? ::fcntl(name.fd, F_DUPFD_CLOEXEC, 3)
                                        : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.get() < 0 || (::fcntl(file.get(), F_GETFL) & O_ACCMODE) == O_RDONLY)
        throw EFCreateError(path);
    WriteAllPieces(file.get(), bytes);
}

// Something that is not a regular file (a device, a pipe) cannot be replaced
// by renaming: it is written in place, as it stands. Write-only, so that a
// pipe waits for its reader and we never read our own bytes back.
void WriteInPlace(const std::string& path, const std::string& target, const ListingBytes& bytes)
{
    const FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !HasWriteBit(status) ||
        ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        throw EFCreateError(path);
    WriteAllPieces(file.get(), bytes);
}

// A file this save made, removed again when the save fails or a signal
// ends the program first: unless kept.
class RemovedUnlessKept {
public:
    explicit RemovedUnlessKept(std::string path) : path_(std::move(path)), pending_(RegisterRemoval(path_)) {}
    ~RemovedUnlessKept()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
        Unregister();
    }
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
    void Keep()
    {
        Unregister();
        path_.clear();
    }

private:
    void Unregister()
    {
        if (pending_ != nullptr)
            std::exchange(pending_, nullptr)->state.store(kFree);
    }

    std::string path_;
    PendingRemoval* pending_;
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

// The extended attributes of one file (its ACLs among them) onto another;
// those this process may not set are left out.
void CopyExtendedAttributes(int from, int to)
{
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    for (const char* name = names.data(); name < names.data() + got; name += std::strlen(name) + 1) {
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            continue;
        std::vector<char> value(static_cast<std::size_t>(size));
        if (::fgetxattr(from, name, value.data(), value.size()) == size)
            ::fsetxattr(to, name, value.data(), value.size(), 0);
    }
}

// Takes on what the user set on the file it replaces: the owner and group
// where this process may set them, the extended attributes with the ACLs,
// and the permission bits; the old group's bits only where the group stays.
void TakeOnAttributes(int fd, int oldFile, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither may be set: the new file stays ours, as any new file would.
    }
    struct stat now {};
    mode_t mode = old.st_mode & 07777;
    if (::fstat(fd, &now) != 0 || now.st_gid != old.st_gid)
        mode &= ~(S_IRWXG | S_ISGID);
    CopyExtendedAttributes(oldFile, fd);
    // Last: setting the owner may clear the set-ID bits, and with an ACL the
    // group bits are its mask.
    ::fchmod(fd, mode);
}

// A file with other hard links is written in place, so every name sees the
// new listing: only once room for all of it is reserved, so that a full
// disk still leaves the old content whole.
void CopyIntoLinkedFile(const std::string& path, const std::string& target, int from)
{
    struct stat status {};
    if (::fstat(from, &status) != 0)
        throw EWriteError();
    const FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw EFCreateError(path);
    if (status.st_size > 0 && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, status.st_size) != 0)
        throw EWriteError();

    std::vector<char> buffer(1 << 18);
    for (off_t offset = 0; offset < status.st_size;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EWriteError();
        WriteAll(file.get(), {buffer.data(), static_cast<std::size_t>(got)});
        offset += got;
    }
    if (::ftruncate(file.get(), status.st_size) != 0 || ::fsync(file.get()) != 0)
        throw EWriteError();
}

// Where temporary files go when the target's own folder takes none.
std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder == '/' ? folder : "/tmp";
}

bool ReservationSupported(int fd)
{
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1) == 0 || (errno != EOPNOTSUPP && errno != ENOSYS);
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

void RemoveSaveFilesOnSignals()
{
    for (const int signal : kCleanedSignals) {
        struct sigaction current {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemovePendingAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void WriteListingFile(const std::string& path, const ListingBytes& bytes)
{
    if (const auto open = ParseOpenFileName(path)) {
        WriteToOpenFile(path, *open, bytes);
        return;
    }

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
    std::optional<TemporaryFile> temporary(std::in_place, folder);
    // A file we may write in a folder we may not: the new bytes wait in a
    // temporary file elsewhere and are then written in place, as for a
    // linked file.
    const bool inPlace = !temporary->IsOpen() && exists;
    if (inPlace)
        temporary.emplace(TemporaryFolder());
    if (!temporary->IsOpen())
        throw EFCreateError(path);
    const bool linked = inPlace || (exists && old.st_nlink > 1 && ReservationSupported(temporary->get()));
    if (!linked)
        TakeOnAttributes(temporary->get(), held.get(), old);

    // The new bytes reach the disk before they take the old file's place, so
    // that the target holds the old listing or the whole new one, never a part.
    WriteAllPieces(temporary->get(), bytes);
    if (::fsync(temporary->get()) != 0)
        throw EWriteError();
    if (linked) {
        CopyIntoLinkedFile(path, target, temporary->get());
        return;
    }
    if (!temporary->Close())
        throw EWriteError();
    if (::rename(temporary->Path().c_str(), target.c_str()) != 0)
        throw EFCreateError(path);
    temporary->Kept();
    if (claim)
        claim->Keep();

    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
}

}  // namespace hensai
