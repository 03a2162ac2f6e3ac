// The file writer on its own: what it writes, what it refuses, and how it fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/errors.h"
#include "save/listing_file.h"

namespace hensai {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The pieces one after the other, then the end.
ListingBytes Pieces(std::vector<std::string> pieces)
{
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
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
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

TEST_F(ListingFile, AFullDiskIsAWriteError)
{
    EXPECT_EQ(ErrorOf<EWriteError>("/dev/full", "line\r\n"), "ストリームへの書き込みエラー");
}

}  // namespace
}  // namespace hensai
