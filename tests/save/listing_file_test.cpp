// The file writer on its own: what it writes, what it refuses, and how it fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calc/number/errors.h"
#include "save/listing_file.h"
#include "support/files.h"
#include "support/small_file_system.h"

namespace hensai {
namespace {

namespace fs = std::filesystem;

using testing::NamesIn;
using testing::ReadFile;
using testing::WriteFile;

// The pieces one after the other, then the end; a long text is cut into
// pieces of 4 KiB.
ListingBytes Pieces(std::vector<std::string> texts)
{
    // Cuts every text before the first request. An empty text adds no piece, which matters because
    // an empty view means the end and would stop the listing early. A text of 200 KiB becomes 50
    // pieces.
    std::vector<std::string> pieces;
    for (const std::string& text : texts) {
        // substr stops at the end of the text, so the last piece may be short: 10000 bytes give
        // 4096, 4096 and 1808.
        for (std::size_t at = 0; at < text.size(); at += 4096)
            pieces.push_back(text.substr(at, 4096));
    }
    // The closure owns the strings that its views point into, so a view is good while the closure
    // lives. It is mutable because each call moves `next` on; past the last piece, every further
    // call gives the empty view again.
    return [pieces = std::move(pieces), next = std::size_t{0}]() mutable -> std::string_view {
        return next < pieces.size() ? std::string_view(pieces[next++]) : std::string_view();
    };
}

// The message of the error of kind `Kind` that the save raises, or "".
template <typename Kind>
std::string ErrorOf(const std::string& path, const std::string& bytes)
{
    // An error of another kind is not caught here and fails the calling test. A save that raises
    // nothing gives "", which matches none of the expected messages, so a missing error fails the
    // test too.
    try {
        WriteListingFile(path, Pieces({bytes}));
    } catch (const Kind& error) {
        return error.what();
    }
    return "";
}

// The message of the EFCreateError a save of `path` raises before it asks
// for any byte; a failure when it asks first or raises none.
std::string RefusedFirst(const std::string& path)
{
    bool asked = false;
    std::string message;
    try {
        WriteListingFile(path, [&]() -> std::string_view {
            asked = true;
            return "";
        });
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        message = error.what();
    }
    EXPECT_FALSE(asked) << "bytes were asked for before the save was refused";
    return message;
}

// Gives each test a folder of its own. Tests can therefore check with NamesIn that a save left no
// stray file, since nothing else writes there.
class ListingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart, and the test's name
        // keeps tests within one process apart.
        dir_ = fs::temp_directory_path() /
               ("hensai-save-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Some tests take the write permission from a folder, and without root nothing in such a
        // folder can be deleted. The iterator hands out a folder before going into it, so its
        // permissions are back before its content is visited. Symbolic links are left out because
        // changing permissions through a link would change its target.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(dir_);
    }

    fs::path dir_;
};

TEST_F(ListingFile, WritesThePiecesInOrder)
{
    const fs::path path = dir_ / "listing.txt";
    WriteListingFile(path, Pieces({"header\r\n", "row 1\r\n", "row 2\r\n"}));
    EXPECT_EQ(ReadFile(path), "header\r\nrow 1\r\nrow 2\r\n");

    // Replacing a longer file leaves nothing of it.
    WriteFile(path, std::string(10000, 'x'));
    // The new text is 7 bytes against the 10000 there before, so any remainder of the old file
    // would show in the comparison.
    WriteListingFile(path, Pieces({"short\r\n"}));
    EXPECT_EQ(ReadFile(path), "short\r\n");
}

TEST_F(ListingFile, RefusedFilesKeepTheirContent)
{
    // A read-only file is refused even where the system would let us write it.
    const fs::path readOnly = dir_ / "read-only.txt";
    WriteFile(readOnly, "kept");
    // Mode 0444. Root passes the kernel's permission check regardless, so when the tests run as
    // root the refusal has to come from the writer looking at the mode itself.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ErrorOf<EFCreateError>(readOnly, "new"), "ファイル " + readOnly.string() + " を作成できません");
    EXPECT_EQ(ReadFile(readOnly), "kept");

    // Another holder's lock: flock locks belong to an open file, so a second
    // open of the same file stands for another process here.
    const fs::path locked = dir_ / "locked.txt";
    WriteFile(locked, "kept");
    // Opening for reading is enough, as flock takes an exclusive lock whatever the open mode is.
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The save has to run while `holder` is still open, because closing that descriptor releases
    // the lock.
    EXPECT_EQ(ErrorOf<EFCreateError>(locked, "new"), "ファイル " + locked.string() + " を作成できません");
    ::close(holder);
    EXPECT_EQ(ReadFile(locked), "kept");

    // The parent folder is missing, and the save must neither create it nor report anything but
    // the usual creation error.
    const fs::path missingFolder = dir_ / "no-such-folder" / "listing.txt";
    EXPECT_EQ(ErrorOf<EFCreateError>(missingFolder, "new"),
              "ファイル " + missingFolder.string() + " を作成できません");
    EXPECT_FALSE(fs::exists(missingFolder));

    EXPECT_EQ(ErrorOf<EFCreateError>(dir_, "new"), "ファイル " + dir_.string() + " を作成できません");
}

TEST_F(ListingFile, WhatIsNotARegularFileIsWrittenInPlace)
{
    // /dev/full can be opened but fails writes with "no space left", so the error is the one for
    // writing and not the one for creating.
    EXPECT_EQ(ErrorOf<EWriteError>("/dev/full", "line\r\n"), "ストリームへの書き込みエラー");
    WriteListingFile("/dev/null", Pieces({"line\r\n"}));
    // Renaming a finished temporary file over the name would have left a regular file here in
    // place of the device.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(ListingFile, AFullFileSystemLeavesTheOldFileWhole)
{
    // Unmounts and removes its folder in its destructor, which also runs when the test leaves
    // early through GTEST_SKIP.
    testing::SmallFileSystem small;
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    const fs::path path = fs::path(small.Path()) / "loan.txt";
    const std::string old(897, 'o');
    WriteFile(path, old);
    // 200 KiB in pieces of 4 KiB: far more than the 64 KiB there are.
    EXPECT_EQ(ErrorOf<EWriteError>(path, std::string(200 * 1024, 'n')), "ストリームへの書き込みエラー");
    EXPECT_EQ(ReadFile(path), old);
    // The old name standing alone shows that a partly written temporary file, if there was one,
    // has been removed as well.
    EXPECT_EQ(NamesIn(small.Path()), std::vector<std::string>{"loan.txt"});

    // A new file that does not fit leaves nothing at all.
    const fs::path fresh = fs::path(small.Path()) / "new.txt";
    EXPECT_EQ(ErrorOf<EWriteError>(fresh, std::string(200 * 1024, 'n')), "ストリームへの書き込みエラー");
    EXPECT_EQ(NamesIn(small.Path()), std::vector<std::string>{"loan.txt"});
}

TEST_F(ListingFile, AStoppedSaveChangesNothing)
{
    const fs::path path = dir_ / "loan.txt";
    WriteFile(path, "old");
    int pieces = 0;
    // The exception thrown by the byte source must come out of the save as the same type, not
    // turned into a file error.
    EXPECT_THROW(WriteListingFile(path,
                                  [&]() -> std::string_view {
                                      // Calls one to three each return 7 bytes and the fourth
                                      // throws, so the save is stopped after 21 bytes have been
                                      // handed over, not before it began.
                                      if (++pieces > 3)
                                          throw SaveStopped();
                                      return "piece\r\n";
                                  }),
                 SaveStopped);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"loan.txt"});
}

TEST_F(ListingFile, ReplacingKeepsWhatTheUserSet)
{
    // Permission bits, the set-group-ID bit among them.
    const fs::path path = dir_ / "loan.txt";
    WriteFile(path, "old");
    // Mode 02640: read and write for the owner, read for the group, plus the set-group-ID bit.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::set_gid);
    // Read back instead of assumed, because the system may drop the set-group-ID bit when the
    // process is not in the file's group.
    const auto permissions = fs::status(path).permissions();
    WriteListingFile(path, Pieces({"new"}));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), permissions);

    // Owner and group, where this process may set them.
    if (::geteuid() == 0) {
        // Neither id is root's, so a replacement that merely belonged to the saving process would
        // fail the checks below.
        ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
        WriteListingFile(path, Pieces({"newer"}));
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 8765u);
        EXPECT_EQ(ReadFile(path), "newer");
    }

    // A new file takes the permissions any new file gets.
    const mode_t mask = ::umask(022);
    const fs::path fresh = dir_ / "fresh.txt";
    WriteListingFile(fresh, Pieces({"fresh"}));
    ::umask(mask);
    // New files start from 0666, and the mask 022 takes away write for group and others, which
    // leaves 0644. The mask belongs to the whole process, so it is put back before the checks.
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"fresh.txt", "loan.txt"}));
}

TEST_F(ListingFile, ASymbolicLinkStaysAndItsFileIsReplaced)
{
    fs::create_directories(dir_ / "real");
    const fs::path file = dir_ / "real" / "loan.txt";
    WriteFile(file, "old");
    const fs::path link = dir_ / "link.txt";
    // A relative target counts from the folder of the link, not from the current directory of the
    // process, so the save must resolve it that way to find real/loan.txt.
    fs::create_symlink("real/loan.txt", link);
    WriteListingFile(link, Pieces({"new"}));
    EXPECT_TRUE(fs::is_symlink(link));
    // Checks the stored text of the link, which would differ if the save had made a new link with
    // a resolved path.
    EXPECT_EQ(fs::read_symlink(link), "real/loan.txt");
    EXPECT_EQ(ReadFile(file), "new");

    // A link to a file not there yet makes the file.
    const fs::path dangling = dir_ / "dangling.txt";
    // An absolute target this time, so both ways of writing a link are covered.
    fs::create_symlink(dir_ / "real" / "made.txt", dangling);
    WriteListingFile(dangling, Pieces({"made"}));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadFile(dir_ / "real" / "made.txt"), "made");
}

// Runs `check` as a user without root's power over permissions: in a child
// that gives up root when we have it. The child's exit status is the result.
template <typename Check>
void AsOrdinaryUser(const fs::path& folder, Check check)
{
    // The child works on copies of the test's variables, and a failed expectation inside it would
    // not reach the parent's results. That is why `check` returns a bool, which travels back as
    // the exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: the folder is given away while still root, and the group is changed
        // before the user, because after setuid the process may no longer change its group. Status
        // 3 means this preparation failed, 1 that the check was false, 0 that it held. _exit ends
        // the child without running the test framework's remaining work or the fixture's TearDown
        // a second time.
        if (::geteuid() == 0 && (::chown(folder.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to look at, so that case fails here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ListingFile, AFolderWeMayNotWriteInTakesNoNewFile)
{
    const fs::path folder = dir_ / "closed";
    fs::create_directories(folder);
    AsOrdinaryUser(folder, [&] {
        // Mode 0500 still lets the folder be listed and names in it be looked up, but none be
        // added, removed or renamed. It is set in the child, whose user owns the folder by then.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return ErrorOf<EFCreateError>(folder / "loan.txt", "new") ==
                   "ファイル " + (folder / "loan.txt").string() + " を作成できません" &&
               !fs::exists(folder / "loan.txt");
    });
}

TEST_F(ListingFile, AFileInAFolderWeMayNotWriteInIsRefusedAndKept)
{
    // No rename can replace it, and written in place a kill would cut it.
    const fs::path folder = dir_ / "closed";
    fs::create_directories(folder);
    AsOrdinaryUser(folder, [&] {
        WriteFile(folder / "loan.txt", "an old, longer listing");
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return ErrorOf<EFCreateError>(folder / "loan.txt", "new") ==
                   "ファイル " + (folder / "loan.txt").string() +
                       " を作成できません: フォルダーに書き込めないため、丸ごと置き換えられません" &&
               ReadFile(folder / "loan.txt") == "an old, longer listing" &&
               NamesIn(folder) == std::vector<std::string>{"loan.txt"};
    });
}

TEST_F(ListingFile, ANameTheFileSystemRefusesIsRefusedFirst)
{
    const fs::path tooLong = dir_ / std::string(300, 'x');
    EXPECT_EQ(RefusedFirst(tooLong), "ファイル " + tooLong.string() + " を作成できません");
    EXPECT_TRUE(NamesIn(dir_).empty());
}

TEST_F(ListingFile, NamesOfOpenFilesAreWrittenWhereTheyStand)
{
    // Our own descriptor, opened to append: what it held stays, the listing follows.
    const fs::path log = dir_ / "log.txt";
    WriteFile(log, "earlier\n");
    // O_APPEND belongs to this open file. Opening the log afresh by its own path would lose it,
    // and the text already there would be at risk.
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    // Three spellings of one descriptor: through /dev/fd, through the process's own /proc entry,
    // and through its process id.
    const std::string names[] = {"/dev/fd/" + std::to_string(appending),
                                 "/proc/self/fd/" + std::to_string(appending),
                                 "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(appending)};
    for (const std::string& name : names)
        WriteListingFile(name, Pieces({name + "\n"}));
    ::close(appending);
    // Each listing holds the name it was written through, so this shows that all three arrived,
    // once each and in order, after the earlier text.
    EXPECT_EQ(ReadFile(log), "earlier\n" + names[0] + "\n" + names[1] + "\n" + names[2] + "\n");
    EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"log.txt"});

    // A pipe behind the name: the reader gets the bytes.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Nobody is reading yet, but 16 bytes fit into the pipe's buffer, so the save can finish
    // before the read below.
    WriteListingFile("/dev/fd/" + std::to_string(pipeEnds[1]), Pieces({"through the pipe"}));
    ::close(pipeEnds[1]);
    char got[64] = {};
    // The buffer is zeroed and larger than the 16 bytes, so what was read is a terminated string
    // for the comparison after it.
    EXPECT_EQ(::read(pipeEnds[0], got, sizeof got), 16);
    ::close(pipeEnds[0]);
    EXPECT_STREQ(got, "through the pipe");

    // A descriptor open for reading only is no place to write.
    const int reading = ::open(log.c_str(), O_RDONLY);
    // The log's own permissions allow writing, so the refusal must come from how this descriptor
    // was opened.
    const std::string readOnly = "/dev/fd/" + std::to_string(reading);
    EXPECT_EQ(ErrorOf<EFCreateError>(readOnly, "new"), "ファイル " + readOnly + " を作成できません");
    ::close(reading);
}

TEST_F(ListingFile, AFifoIsWrittenForItsReader)
{
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A small listing waits for a reader instead of vanishing into the pipe.
    std::atomic<bool> written{false};
    // The save needs a thread of its own, since it blocks until the main thread opens the other
    // end.
    std::thread writer([&] {
        WriteListingFile(fifo, Pieces({"small listing"}));
        written = true;
    });
    // Gives the writer time to go wrong. If the thread starts late, the check still passes, so a
    // slow machine cannot fail a correct writer.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // EXPECT and not ASSERT: returning here with the thread still joinable would end the whole
    // process through std::terminate.
    EXPECT_FALSE(written) << "written with no one reading";

    std::string received;
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buffer[8192];
    // read returns 0 once the writer has closed its end, which is what ends the loop.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    // The reader can see the end of the data before the thread has set `written`, so the flag may
    // be checked only after the join.
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, "small listing");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ListingFile, ALinkPlantedInAStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link takes root";
    const fs::path secret = dir_ / "secret";
    WriteFile(secret, "secret");
    const fs::path sticky = dir_ / "sticky";
    fs::create_directories(sticky);
    // Mode 1777: everyone may add names, but the sticky bit keeps users from removing or renaming
    // those of others.
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);

    // Another user's link: refused, whatever the machine's own setting.
    const fs::path planted = sticky / "out.txt";
    fs::create_symlink(secret, planted);
    // lchown changes the link itself and not the file behind it. The link now belongs to 1234
    // while both the folder and this process are root's, so neither owner matches and the save
    // must refuse it.
    ASSERT_EQ(::lchown(planted.c_str(), 1234, 1234), 0);
    EXPECT_EQ(ErrorOf<EFCreateError>(planted, "new"), "ファイル " + planted.string() + " を作成できません");
    EXPECT_EQ(ReadFile(secret), "secret");
    EXPECT_TRUE(fs::is_symlink(planted));

    // Our own link there, or the folder owner's, is followed.
    const fs::path ours = sticky / "ours.txt";
    fs::create_symlink(dir_ / "mine.txt", ours);
    WriteListingFile(ours, Pieces({"mine"}));
    EXPECT_EQ(ReadFile(dir_ / "mine.txt"), "mine");
    // With the folder owned by 1234, the next link matches the folder's owner though not the
    // saving user, which is enough for it to be followed.
    ASSERT_EQ(::chown(sticky.c_str(), 1234, 1234), 0);
    const fs::path owners = sticky / "owners.txt";
    fs::create_symlink(dir_ / "owners.txt", owners);
    ASSERT_EQ(::lchown(owners.c_str(), 1234, 1234), 0);
    WriteListingFile(owners, Pieces({"owner's"}));
    EXPECT_EQ(ReadFile(dir_ / "owners.txt"), "owner's");
}

TEST_F(ListingFile, ExtendedAttributesAndAclsStay)
{
    const fs::path path = dir_ / "loan.txt";
    WriteFile(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write);
    // An ACL granting user 1235 rw-: the kernel's own format of the
    // system.posix_acl_access attribute (version, then tag, permissions, id).
    const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        // Each entry is 8 bytes: the tag at 0, the permissions at 2 and the id at 4. Five of them
        // after the 4-byte version make a value of 44 bytes.
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &perm, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    const std::uint32_t version = 2;
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl += entry(0x01, 6, ~0u) + entry(0x02, 6, 1235) + entry(0x04, 4, ~0u) + entry(0x10, 6, ~0u) +
           entry(0x20, 0, ~0u);
    // The second call is made only if the first succeeded, so errno in the message belongs to
    // whichever call failed.
    if (::setxattr(path.c_str(), "user.origin", "bank", 4, 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no extended attributes or ACLs here: " << std::strerror(errno);

    WriteListingFile(path, Pieces({"new"}));
    EXPECT_EQ(ReadFile(path), "new");
    char value[256];
    const ssize_t origin = ::getxattr(path.c_str(), "user.origin", value, sizeof value);
    // getxattr returns -1 for a missing attribute. Raising that to 0 gives an empty string and an
    // ordinary mismatch, where a cast of -1 would ask for an enormous length.
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(origin, 0))), "bank");
    const ssize_t got = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), acl);
}

TEST_F(ListingFile, AGroupNotKeptGetsNoneOfTheOldGroupsBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "saving as another user takes root";
    // A root-owned file every user may write, replaced by a user in no group of its.
    fs::permissions(dir_, fs::perms::all);
    const fs::path path = dir_ / "shared.txt";
    WriteFile(path, "old");
    // The user the child becomes is neither the owner nor in the group, so the save cannot give
    // the new file the old group.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, as setuid gives up the right to change it. Status 3 stands for a
        // failure here and 2 for a save that threw.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        try {
            WriteListingFile(path, Pieces({"new"}));
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(now.st_gid, 65534u);
    // The mask drops the file type and keeps the permission, set-ID and sticky bits. From 0666 the
    // group's 0060 is gone, leaving 0606: the rights were granted to the old group, and the file
    // now belongs to group 65534.
    EXPECT_EQ(now.st_mode & 07777, 0606u);
}

TEST_F(ListingFile, AFileWithOtherHardLinksIsRefusedAndKept)
{
    // A rename would leave the other names with the old listing; written in
    // place, a kill or a full disk would cut it.
    const fs::path a = dir_ / "a.txt";
    const fs::path b = dir_ / "b.txt";
    const std::string old(5000, 'o');
    WriteFile(a, old);
    fs::create_hard_link(a, b);
    EXPECT_EQ(RefusedFirst(a), "ファイル " + a.string() +
                                   " を作成できません: ほかの名前 (ハードリンク) もあるため、丸ごと置き換えられません");
    EXPECT_TRUE(ReadFile(a) == old);
    EXPECT_TRUE(ReadFile(b) == old);
    EXPECT_EQ(fs::hard_link_count(a), 2u);
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// The names a save left in `folder` that are its hidden temporary files.
std::vector<std::string> TemporariesIn(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(folder))
        if (name.starts_with(".hensai-save-"))
            found.push_back(name);
    return found;
}

TEST_F(ListingFile, ASignalPartWayLeavesTheTargetAsItWas)
{
    // A save in a child, ended by a signal once a few megabytes are written:
    // killed, it leaves its temporary file and nothing else; caught, not even that.
    const std::string row(4096, 'r');
    for (const int signal : {SIGKILL, SIGINT, SIGTERM}) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (exists ? ", replacing" : ", new name"));
            const fs::path target = dir_ / "loan.txt";
            if (exists)
                WriteFile(target, "old");
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                RemoveSaveFilesOnSignals();
                int pieces = 0;
                WriteListingFile(target, [&]() -> std::string_view {
                    if (++pieces == 1000)
                        (void)::write(ready[1], "!", 1);
                    return row;
                });
                ::_exit(0);
            }
            ::close(ready[1]);
            char mark = 0;
            ASSERT_EQ(::read(ready[0], &mark, 1), 1);
            ::close(ready[0]);
            ::kill(child, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
            if (exists)
                EXPECT_EQ(ReadFile(target), "old");
            else
                EXPECT_FALSE(fs::exists(target));
            EXPECT_EQ(TemporariesIn(dir_).size(), signal == SIGKILL ? 1u : 0u);
            fs::remove_all(dir_);
            fs::create_directories(dir_);
        }
    }
}

TEST_F(ListingFile, ANewFileGetsTheModeOfAnyNewFileThere)
{
    const mode_t mask = ::umask(027);
    WriteListingFile(dir_ / "new.txt", Pieces({"new"}));
    ::umask(mask);
    EXPECT_EQ(fs::status(dir_ / "new.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ListingFile, AnErrorFromTheBytesLeavesTheFileAsItWas)
{
    const fs::path path = dir_ / "keep.txt";
    WriteFile(path, "old");
    const fs::path fresh = dir_ / "fresh.txt";
    // Runs once for a file that exists and once for one that does not; the count of pieces starts
    // again for each.
    for (const fs::path& target : {path, fresh}) {
        int pieces = 0;
        EXPECT_THROW(WriteListingFile(target,
                                      [&]() -> std::string_view {
                                          // Three rows are handed over before the fourth call
                                          // throws. The error comes from producing the rows and
                                          // not from the file, and it must reach the caller as
                                          // EIntOverflow.
                                          if (++pieces > 3)
                                              throw EIntOverflow();
                                          return "row\r\n";
                                      }),
                     EIntOverflow);
    }
    EXPECT_EQ(ReadFile(path), "old");
    // fresh.txt is absent, so the failed save of a new file left neither the file nor a temporary
    // one.
    EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace hensai
