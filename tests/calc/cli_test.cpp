// Runs the built hensai-cli as a user or a script would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/small_file_system.h"

namespace {

namespace fs = std::filesystem;

using hensai::testing::NamesIn;
using hensai::testing::ReadFile;

// What one run of the program left behind. status is the exit code, or -1 when a signal ended it;
// out and err are the whole bytes of the two streams, so tests can compare them exactly.
struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Gives each test a folder of its own, named after the process and the test, so that test programs
// running side by side do not meet in it.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("hensai-cli-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Forks, points the child's two output streams at files in dir_ and executes the program; the
    // parent waits, then reads the files. With files there is no pipe to fill up, so waiting
    // before reading cannot block the child. A test must not use the names "stdout" and "stderr"
    // in dir_ for itself.
    CliResult Run(const std::vector<std::string>& args)
    {
        const fs::path outPath = dir_ / "stdout";
        const fs::path errPath = dir_ / "stderr";
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Emptied on opening, since a test may call Run several times and each result must
            // hold that run's output alone.
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            // A cross-built program starts through its emulator.
            std::vector<const char*> argv{HENSAI_CLI_LAUNCHER HENSAI_CLI};
            for (const auto& arg : args)
                argv.push_back(arg.c_str());
            // execv finds the end of the arguments by this null pointer. The others point into
            // args, which lives on in the child's copy of memory until the program replaces it.
            argv.push_back(nullptr);
            ::setenv("LC_ALL", "C", 1);
            ::execv(argv[0], const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Tests expect 0, 1 or 2, so neither a death by signal (-1) nor a program that could not
        // be started (127) can pass for an expected result.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outPath), ReadFile(errPath)};
    }

    fs::path dir_;
};

const std::vector<std::string> kHundredYen = {"--principal", "100", "--rate", "12", "--payments", "3",
                                              "--first-year", "2005", "--first-month", "12"};

// Takes args by value, so the shared kHundredYen stays as it is for the next test.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(Cli, Cp932OutputIsWhatTheWindowSaves)
{
    const std::string expected = ReadFile(fs::path(HENSAI_TEST_DATA) / "equal-100-yen-3-payments.cp932.txt");
    const CliResult result = Run(With(kHundredYen, {"--cp932"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");

    // -o writes the same bytes, emptying a longer file first.
    const fs::path file = dir_ / "listing.txt";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // program opens the file.
    std::ofstream(file) << std::string(1000, 'x');
    const CliResult toFile = Run(With(kHundredYen, {"-o", file.string()}));
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    // No --cp932 was given here, yet the bytes equal the CP932 listing: -o selects that encoding
    // by itself.
    EXPECT_EQ(ReadFile(file), expected);
}

TEST_F(Cli, DefaultOutputIsUtf8WithLineFeeds)
{
    const CliResult result = Run(kHundredYen);
    EXPECT_EQ(result.status, 0);
    // 12 percent a year is 1 percent a month: 100 owes 1, so 34 pays off 33 and leaves 67; 67 owes
    // 0.67, shown as 1, and leaves 34; 34 owes 0.34, shown as 0, and the last payment clears it.
    // The total is 3 x 34 = 102.
    EXPECT_EQ(result.out,
              " 回 (  年/月)    返済額    利息分    元金分    返済総額        残額\n"
              "  1 (2005/12)        34         1        33          34          67\n"
              "  2 (2006/ 1)        34         1        33          68          34\n"
              "  3 (2006/ 2)        34         0        34         102           0\n");
}

TEST_F(Cli, TextsArePassedVerbatim)
{
    // Hexadecimal, leading blanks and the "=" form reach the conversions as typed.
    const CliResult hex = Run({"--principal=$64", "--rate", " 12 ", "--payments", "  3", "--first-year", "2005",
                               "--first-month", "x0C", "--cp932"});
    EXPECT_EQ(hex.status, 0);
    // $64 is 100 and x0C is 12, so this is the loan of kHundredYen and must give the same recorded
    // listing.
    EXPECT_EQ(hex.out, ReadFile(fs::path(HENSAI_TEST_DATA) / "equal-100-yen-3-payments.cp932.txt"));

    const CliResult twiceYearly = Run({"--interval", "twice-yearly", "--payments", "20", "--first-year", "2006",
                                       "--first-month", "2", "--method", "level"});
    EXPECT_EQ(twiceYearly.status, 0);
    // The principal is left to its default: 445,922 paid off and 9,554,078 remaining make
    // 10,000,000. Interest and principal add up to the payment: 116,526 + 445,922 = 562,448.
    EXPECT_NE(twiceYearly.out.find("  1 (2006/ 2)   562,448   116,526   445,922     562,448   9,554,078\n"),
              std::string::npos);
}

TEST_F(Cli, ErrorsGoToStandardErrorWithTheFullStop)
{
    // linesWritten counts the line feeds on standard output: 0 means that the error came before
    // even the header.
    struct Case {
        std::vector<std::string> args;
        std::string err;
        std::size_t linesWritten;
    };
    const Case cases[] = {
        {{"--payments", "abc"}, "hensai-cli: 'abc' は整数ではありません.\n", 0},
        {{"--payments", ""}, "hensai-cli: '' は整数ではありません.\n", 0},
        {{"--rate", "2,375"}, "hensai-cli: '2,375' は浮動小数点数ではありません.\n", 0},
        {{"--payments", "0"}, "hensai-cli: 0 による浮動小数点数除算.\n", 0},
        {{"--payments", "0", "--method", "level"}, "hensai-cli: 0 による浮動小数点数除算.\n", 0},
        // The year passes 2147483647 after the third row: header and rows stay written.
        {{"--borrow-year", "2147483647", "--first-year", "2147483647", "--first-month", "10"},
         "hensai-cli: 整数のオーバーフロー.\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        // In the overflow case October, November and December fill three rows below the header,
        // which makes 4; January would need the year 2147483648.
        EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')), c.linesWritten);
    }
}

TEST_F(Cli, FileIsUntouchedByAFailureBeforeTheListing)
{
    const fs::path file = dir_ / "kept.txt";
    std::ofstream(file) << "old content";
    const CliResult result = Run({"--payments", "x", "-o", file.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(file), "old content");

    // With the folder absent the claim on the name fails, and the error carries the path as it was
    // given.
    const fs::path missing = dir_ / "no-such-folder" / "out.txt";
    const CliResult uncreatable = Run({"-o", missing.string()});
    EXPECT_EQ(uncreatable.status, 1);
    EXPECT_EQ(uncreatable.err, "hensai-cli: ファイル " + missing.string() + " を作成できません.\n");
}

TEST_F(Cli, AFullDiskLeavesTheOldListingWhole)
{
    hensai::testing::SmallFileSystem small;
    // Where the small file system cannot be mounted, the test is skipped rather than failed.
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    const fs::path file = fs::path(small.Path()) / "loan.txt";
    ASSERT_EQ(Run({"--payments", "12", "-o", file.string()}).status, 0);
    const std::string old = ReadFile(file);
    // A header and 12 rows of 69 bytes each, line ends included: 13 x 69 = 897. This makes sure
    // that the old content is a complete listing before the disk is filled.
    ASSERT_EQ(old.size(), 897u);

    // 5000 rows take some 345,000 bytes. The temporary file runs out of room while being written,
    // so the rename is never reached.
    const CliResult result = Run({"--payments", "5000", "-o", file.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "hensai-cli: ストリームへの書き込みエラー.\n");
    EXPECT_EQ(ReadFile(file), old);
    // The temporary file must be gone as well, or a failed save would go on taking up the room
    // that was short.
    EXPECT_EQ(NamesIn(small.Path()), std::vector<std::string>{"loan.txt"});
}

TEST_F(Cli, OutputFileIsReplacedSafely)
{
    const std::string expected = ReadFile(fs::path(HENSAI_TEST_DATA) / "equal-100-yen-3-payments.cp932.txt");
    const auto refused = [&](const fs::path& path) {
        return "hensai-cli: ファイル " + path.string() + " を作成できません.\n";
    };

    // A symbolic link stays, and the file it points to takes the listing
    // with the permission bits it had.
    fs::create_directories(dir_ / "real");
    const fs::path file = dir_ / "real" / "loan.txt";
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link's text is relative, so it has to be resolved from the link's own folder and not
    // from the program's working directory.
    fs::create_symlink("real/loan.txt", dir_ / "link.txt");
    EXPECT_EQ(Run(With(kHundredYen, {"-o", (dir_ / "link.txt").string()})).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(ReadFile(file), expected);
    // The temporary file starts out readable and writable by its owner alone; the group's read bit
    // is here only if it was carried over from the old file.
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(NamesIn(dir_ / "real"), std::vector<std::string>{"loan.txt"});

    // A read-only file, and one another process holds locked, are refused and kept.
    const fs::path readOnly = dir_ / "read-only.txt";
    std::ofstream(readOnly) << "kept";
    // No write bit is left at all. The refusal rests on that, so the case also holds when the
    // tests run as root.
    fs::permissions(readOnly, fs::perms::owner_read);
    CliResult result = Run(With(kHundredYen, {"-o", readOnly.string()}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, refused(readOnly));
    EXPECT_EQ(ReadFile(readOnly), "kept");

    const fs::path locked = dir_ / "locked.txt";
    std::ofstream(locked) << "kept";
    // The lock belongs to this open file, and the program opens the file anew, so the two
    // conflict. The descriptor must stay open until Run returns, as closing it gives up the lock.
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    result = Run(With(kHundredYen, {"-o", locked.string()}));
    ::close(holder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, refused(locked));
    EXPECT_EQ(ReadFile(locked), "kept");

    // Not a regular file: written in place, as it stands.
    result = Run(With(kHundredYen, {"-o", "/dev/full"}));
    // /dev/full opens normally and fails each write for lack of space, so the error is the one for
    // writing, not the one for creating.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "hensai-cli: ストリームへの書き込みエラー.\n");
}

TEST_F(Cli, EveryFormatGoesToAFileToo)
{
    for (const std::string format : {"text", "csv", "jsonl"}) {
        SCOPED_TRACE(format);
        // --cp932 brings standard output to the encoding that -o uses, so the two can be compared
        // byte for byte.
        const CliResult out = Run(With(kHundredYen, {"--format", format, "--cp932"}));
        EXPECT_EQ(out.status, 0);
        const fs::path file = dir_ / ("listing." + format);
        EXPECT_EQ(Run(With(kHundredYen, {"--format", format, "-o", file.string()})).status, 0);
        EXPECT_EQ(ReadFile(file), out.out);
    }
    // CSV needs no --cp932: the header is not UTF-8 even without it, and lines end in CR LF. The
    // figures are those of the text table, unpadded, with year and month as separate fields.
    EXPECT_EQ(Run(With(kHundredYen, {"--format", "csv"})).out,
              "\x89\xf1,\x94\x4e,\x8c\x8e,\x95\xd4\x8d\xcf\x8a\x7a,\x97\x98\x91\xa7\x95\xaa,"
              "\x8c\xb3\x8b\xe0\x95\xaa,\x95\xd4\x8d\xcf\x91\x8d\x8a\x7a,\x8e\x63\x8a\x7a\r\n"
              "1,2005,12,34,1,33,34,67\r\n2,2006,1,34,1,33,68,34\r\n3,2006,2,34,0,34,102,0\r\n");
    EXPECT_NE(Run({"--help"}).out.find("lose precision in JavaScript"), std::string::npos);
}

TEST_F(Cli, UsageErrors)
{
    // An unknown option, an option without its value, three values outside their choices and a
    // stray word. Status 2 sets these apart from the failures that end with 1.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--payments"}, {"--interval", "weekly"}, {"--method", "annuity"}, {"--format", "xml"},
             {"extra"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: hensai-cli"), std::string::npos);
    }
    // Help that was asked for is a success and goes to standard output, unlike the usage shown
    // after a mistake.
    const CliResult help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--principal"), std::string::npos);
    const CliResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching back from position 0 can match only at the start, so this tests the prefix and
    // leaves the version number open.
    EXPECT_EQ(version.out.rfind("hensai-cli ", 0), 0u);
}

}  // namespace
