#include "save/listing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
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

// Six characters for a temporary file's name, not to be guessed.
std::string UniqueSuffix()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // No random bytes: the names tried still differ, and O_EXCL keeps them apart.
        static std::atomic<unsigned> counter{0};
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++;
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix;
    for (const unsigned char byte : random)
        suffix += kLetters[byte % (sizeof kLetters - 1)];
    return suffix;
}

// A hidden temporary file beside the target, removed again unless it has
// taken the target's place. Made with the permission bits asked for, as
// open makes them (the umask or the folder's default ACL applied), so that a
// new listing gets what any new file there would.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, mode_t mode)
    {
        for (int tries = 0; tries < 100; ++tries) {
            path_ = folder + "/.hensai-save-" + UniqueSuffix();
            file_ = FileDescriptor(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (file_.get() >= 0 || errno != EEXIST)
                break;
        }
        error_ = errno;
        if (file_.get() >= 0)
            removal_.emplace(path_);
    }

    bool IsOpen() const { return file_.get() >= 0; }
    // Why it could not be made.
    bool Refused() const { return !IsOpen() && (error_ == EACCES || error_ == EPERM); }
    int get() const { return file_.get(); }
    const std::string& Path() const { return path_; }
    bool Close() { return file_.Close(); }
    void Kept() { removal_->Keep(); }

private:
    std::string path_;
    FileDescriptor file_;
    int error_ = 0;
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

// The name at the end of a path, which the file system must take.
bool NameFits(const std::string& target, const std::string& folder)
{
    const std::string name = target.substr(target.rfind('/') + 1);
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return !name.empty() && name != "." && name != ".." &&
           (longest <= 0 || name.size() <= static_cast<std::size_t>(longest));
}

// Puts the new file at a name no file had when the save began: a file made
// there meanwhile (another save's) is not replaced.
bool RenameToNewName(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the flag.
    return (errno == EINVAL || errno == ENOSYS) && ::rename(from.c_str(), to.c_str()) == 0;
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
    // locked, a folder that is missing or not ours to write, a name too long.
    // A file that a rename cannot replace whole is refused too: one with
    // other hard links (they would keep the old listing) and one in a folder
    // we may not write in. Written in place, a kill or a full disk part-way
    // would leave it cut.
    const std::string folder = FolderOf(target);
    FileDescriptor held;
    if (exists) {
        if (S_ISDIR(old.st_mode) || !HasWriteBit(old) || ::access(target.c_str(), W_OK) != 0)
            throw EFCreateError(path);
        if (old.st_nlink > 1)
            throw EFCreateError(path, "ほかの名前 (ハードリンク) もあるため、丸ごと置き換えられません");
        held = FileDescriptor(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (held.get() < 0 || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
            throw EFCreateError(path);
    } else if (!NameFits(target, folder)) {
        throw EFCreateError(path);
    }

    // Until the rename the listing is only this hidden file: a kill leaves
    // the target as it was, a new name not made at all. While it is written,
    // a replaced file's listing is readable by its owner alone.
    TemporaryFile temporary(folder, exists ? 0600 : 0666);
    if (!temporary.IsOpen()) {
        if (exists && temporary.Refused())
            throw EFCreateError(path, "フォルダーに書き込めないため、丸ごと置き換えられません");
        throw EFCreateError(path);
    }
    if (exists)
        TakeOnAttributes(temporary.get(), held.get(), old);

    // The new bytes reach the disk before they take the old file's place, so
    // that the target holds the old listing or the whole new one, never a part.
    WriteAllPieces(temporary.get(), bytes);
    if (::fsync(temporary.get()) != 0)
        throw EWriteError();
    if (!temporary.Close())
        throw EWriteError();
    if (exists ? ::rename(temporary.Path().c_str(), target.c_str()) != 0
               : !RenameToNewName(temporary.Path(), target))
        throw EFCreateError(path);
    temporary.Kept();

    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
}

}  // namespace hensai
