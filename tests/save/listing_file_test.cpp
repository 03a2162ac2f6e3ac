// The file writer on its own: what it writes, what it refuses, and how it fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/errors.h"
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
    std::vector<std::string> pieces;
    for (const std::string& text : texts) {
        for (std::size_t at = 0; at < text.size(); at += 4096)
            pieces.push_back(text.substr(at, 4096));
    }
    return [pieces = std::move(pieces), next = std::size_t{0}]() mutable -> std::string_view {
        return next < pieces.size() ? std::string_view(pieces[next++]) : std::string_view();
    };
}

// The message of the error of kind `Kind` that the save raises, or "".
template <typename Kind>
std::string ErrorOf(const std::string& path, const std::string& bytes)
{
    try {
        WriteListingFile(path, Pieces({bytes}));
    } catch (const Kind& error) {
        return error.what();
    }
    return "";
}

class ListingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("hensai-save-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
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
    WriteListingFile(path, Pieces({"short\r\n"}));
    EXPECT_EQ(ReadFile(path), "short\r\n");
}

TEST_F(ListingFile, RefusedFilesKeepTheirContent)
{
    // A read-only file is refused even where the system would let us write it.
    const fs::path readOnly = dir_ / "read-only.txt";
    WriteFile(readOnly, "kept");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ErrorOf<EFCreateError>(readOnly, "new"), "ファイル " + readOnly.string() + " を作成できません");
    EXPECT_EQ(ReadFile(readOnly), "kept");

    // Another holder's lock: flock locks belong to an open file, so a second
    // open of the same file stands for another process here.
    const fs::path locked = dir_ / "locked.txt";
    WriteFile(locked, "kept");
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(ErrorOf<EFCreateError>(locked, "new"), "ファイル " + locked.string() + " を作成できません");
    ::close(holder);
    EXPECT_EQ(ReadFile(locked), "kept");

    const fs::path missingFolder = dir_ / "no-such-folder" / "listing.txt";
    EXPECT_EQ(ErrorOf<EFCreateError>(missingFolder, "new"),
              "ファイル " + missingFolder.string() + " を作成できません");
    EXPECT_FALSE(fs::exists(missingFolder));

    EXPECT_EQ(ErrorOf<EFCreateError>(dir_, "new"), "ファイル " + dir_.string() + " を作成できません");
}

TEST_F(ListingFile, WhatIsNotARegularFileIsWrittenInPlace)
{
    EXPECT_EQ(ErrorOf<EWriteError>("/dev/full", "line\r\n"), "ストリームへの書き込みエラー");
    WriteListingFile("/dev/null", Pieces({"line\r\n"}));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(ListingFile, AFullFileSystemLeavesTheOldFileWhole)
{
    testing::SmallFileSystem small;
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    const fs::path path = fs::path(small.Path()) / "loan.txt";
    const std::string old(897, 'o');
    WriteFile(path, old);
    // 200 KiB in pieces of 4 KiB: far more than the 64 KiB there are.
    EXPECT_EQ(ErrorOf<EWriteError>(path, std::string(200 * 1024, 'n')), "ストリームへの書き込みエラー");
    EXPECT_EQ(ReadFile(path), old);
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
    EXPECT_THROW(WriteListingFile(path,
                                  [&]() -> std::string_view {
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
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::set_gid);
    const auto permissions = fs::status(path).permissions();
    WriteListingFile(path, Pieces({"new"}));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), permissions);

    // Owner and group, where this process may set them.
    if (::geteuid() == 0) {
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
    fs::create_symlink("real/loan.txt", link);
    WriteListingFile(link, Pieces({"new"}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/loan.txt");
    EXPECT_EQ(ReadFile(file), "new");

    // A link to a file not there yet makes the file.
    const fs::path dangling = dir_ / "dangling.txt";
    fs::create_symlink(dir_ / "real" / "made.txt", dangling);
    WriteListingFile(dangling, Pieces({"made"}));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadFile(dir_ / "real" / "made.txt"), "made");
}

TEST_F(ListingFile, AFolderWeMayNotWriteInIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write in any folder";
    const fs::path folder = dir_ / "closed";
    fs::create_directories(folder);
    WriteFile(folder / "loan.txt", "old");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ErrorOf<EFCreateError>(folder / "loan.txt", "new"),
              "ファイル " + (folder / "loan.txt").string() + " を作成できません");
    EXPECT_EQ(ReadFile(folder / "loan.txt"), "old");
}

TEST_F(ListingFile, ANameTheFileSystemRefusesIsRefusedFirst)
{
    const fs::path tooLong = dir_ / std::string(300, 'x');
    bool asked = false;
    try {
        WriteListingFile(tooLong, [&]() -> std::string_view {
            asked = true;
            return "";
        });
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.what(), "ファイル " + tooLong.string() + " を作成できません");
    }
    EXPECT_FALSE(asked) << "bytes were asked for before the name was refused";
    EXPECT_TRUE(NamesIn(dir_).empty());
}

}  // namespace
}  // namespace hensai
