// Runs the built hensai-cli as a user or a script would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "calc/text/cp932.h"
#include "support/files.h"
#include "support/small_file_system.h"

namespace {

namespace fs = std::filesystem;

using hensai::testing::NamesIn;
using hensai::testing::ReadFile;
using hensai::testing::WriteFile;

// Starts the program in a child process for each check and compares its exit status, standard
// output and standard error with exact text. Run puts the arguments after Program, Start forks
// with both streams going to files in the test's own folder, and Finish waits and reads them back
// into a CliResult; Shell goes the same way through /bin/sh. Those two files are shared state:
// each Start empties them, so a result has to be collected before the next command starts. The
// expected statuses are 0 for success, 1 for a failed calculation, value or file, and 2 for wrong
// usage.
struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Takes the first list by value, so the caller's stays as it was and can be extended again. What
// is added goes last, which matters where an option is given twice: the German cases below repeat
// --rate and count on the later one.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A level loan borrowed 2026/3/27 and first repaid 2026/4/27.
std::vector<std::string> LoanOf2026(const std::string& principal, const std::string& rate, const std::string& payments)
{
    // The order of the words is relied on: the test of costs overwrites element 3, the principal,
    // to get a larger loan.
    return {"--method",     "level", "--principal",  principal, "--rate",      rate,   "--payments",
            payments,       "--borrow-year", "2026", "--borrow-month", "3", "--borrow-day", "27",
            "--first-year", "2026",  "--first-month", "4",      "--first-day", "27"};
}

// The line after a usage error's own.
const std::string kUsage = "\nTry 'hensai-cli --help' for more information.\n";

// Options hensai-cli refuses before it writes anything: its message, and its status.
struct Refusal {
    // Put after the loan's own options by ExpectRefused.
    std::vector<std::string> args;
    // The whole of standard error, line feeds included, as it is compared for equality and not
    // searched.
    std::string err;
    int status;
};

// Gives each test a folder of its own and the means to run the program in it. A new object is made
// for each test, so nothing but the file system could carry over from one to the next, and
// TearDown clears that.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps apart test programs running at the same time, the test's name keeps
        // apart the tests of one. Without both, two runs could write the same stdout and stderr
        // files.
        dir_ = fs::temp_directory_path() /
               ("hensai-cli-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Takes whatever a test left, the read-only file too: removing a file needs write permission
    // on its folder, not on the file itself.
    void TearDown() override { fs::remove_all(dir_); }

    // The program as it is started: a cross-built one through its emulator.
    static std::vector<std::string> Program() { return {HENSAI_CLI_LAUNCHER HENSAI_CLI}; }

    // Starts a command with its output going to files, in the C locale
    // unless `environment` says otherwise (an empty value unsets).
    pid_t Start(const std::vector<std::string>& command,
                const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        // The parent returns at once with the child's id and does not wait, so that a test can
        // send a signal to a program still at work. The environment is changed in the child only
        // and never leaks into later commands.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // O_TRUNC empties what the previous command wrote, so that a short output is not
            // followed by the rest of a longer one.
            const int out = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            // Holds pointers into the words of `command`, which stays alive and unchanged until
            // execv replaces the process.
            std::vector<const char*> argv;
            for (const auto& word : command)
                argv.push_back(word.c_str());
            // execv finds the end of the list by this null pointer. It searches no PATH, so the
            // first word must be a path. When it fails, the child leaves by _exit with 127 instead
            // of returning into the test program, where a second copy would go on running the
            // tests.
            argv.push_back(nullptr);
            ::setenv("LC_ALL", "C", 1);
            // Applied in order and after LC_ALL=C, so a later pair overrides an earlier one. To
            // have LANG decide, a caller unsets LC_ALL with an empty value, because LC_ALL goes
            // before LANG.
            for (const auto& [name, value] : environment) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            ::execv(argv[0], const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        return pid;
    }

    // Waits for the program to end before reading the files, as only then are they complete. Each
    // id may be passed once: after waitpid the child is gone.
    CliResult Finish(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A program ended by a signal has no exit status and gives -1, which no normal exit can
        // give, so a crash is not mistaken for a refusal.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir_ / "stdout"), ReadFile(dir_ / "stderr")};
    }

    // Starts the program directly, with no shell in between, so blanks, quotes, control bytes and
    // empty arguments arrive just as the test wrote them.
    CliResult Run(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        std::vector<std::string> command = Program();
        command.insert(command.end(), args.begin(), args.end());
        return Finish(Start(command, environment));
    }

    // Each refusal's options after `loan`: refused, and nothing written.
    void ExpectRefused(const std::vector<std::string>& loan, std::span<const Refusal> refusals)
    {
        // The checks are EXPECTs, so one wrong message does not hide the refusals after it; the
        // trace tells which options were being tried.
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(::testing::PrintToString(refusal.args));
            const CliResult result = Run(With(loan, refusal.args));
            EXPECT_EQ(result.status, refusal.status);
            EXPECT_EQ(result.err, refusal.err);
            // An empty standard output shows that the refusal came before the header or any row
            // was written.
            EXPECT_EQ(result.out, "");
        }
    }

    // A shell command line run in the test's folder, $HENSAI being the program.
    CliResult Shell(const std::string& line)
    {
        // The words are joined with blanks because the lines use $HENSAI without quotes: the shell
        // splits it again into the emulator, its options and the program. A word must therefore
        // hold no blank itself.
        std::string program;
        for (const auto& word : Program())
            program += (program.empty() ? "" : " ") + word;
        // Folder and program go in through the environment, so the folder's path needs no quoting
        // in the script. As the shell changes into the folder first, file names in `line` may be
        // relative.
        return Finish(Start({"/bin/sh", "-c", "cd \"$DIR\" && " + line}, {{"HENSAI", program}, {"DIR", dir_}}));
    }

    // Holds the stdout and stderr files beside the test's own, which is why both names turn up in
    // the folder listings expected below.
    fs::path dir_;
};

// 100 yen at 12 % a year is 1 % a month, small enough to work out by hand, and a start in December
// makes the second row step into a new year.
const std::vector<std::string> kHundredYen = {"--principal", "100", "--rate", "12", "--payments", "3",
                                              "--first-year", "2005", "--first-month", "12"};

// The bytes are compared with a stored file rather than with text in the source, so line ends and
// encoding are checked along with the figures.
TEST_F(Cli, Cp932OutputIsWhatTheWindowSaves)
{
    const std::string expected = ReadFile(fs::path(HENSAI_TEST_DATA) / "equal-100-yen-3-payments.cp932.txt");
    const CliResult result = Run(With(kHundredYen, {"--cp932"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");

    // -o writes the same bytes, emptying a longer file first.
    const fs::path file = dir_ / "listing.txt";
    // The stream is a temporary, closed at the end of this statement, so its 1,000 bytes are on
    // disk before the program starts.
    std::ofstream(file) << std::string(1000, 'x');
    // No --cp932 here: a listing saved with -o takes code page 932 by itself, while text on
    // standard output has to be asked for it.
    const CliResult toFile = Run(With(kHundredYen, {"-o", file.string()}));
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadFile(file), expected);
}

// Besides the encoding this fixes the columns and the rounding of the smallest listing, a row at a
// time.
TEST_F(Cli, DefaultOutputIsUtf8WithLineFeeds)
{
    const CliResult result = Run(kHundredYen);
    EXPECT_EQ(result.status, 0);
    // Interest is the month's 1 % of the balance rounded to a whole yen: 100 gives 1, 67 gives
    // 0.67 and so 1, 34 gives 0.34 and so 0. The principal is 33, 33 and then 34, the last row
    // taking what is left to bring the balance to 0.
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
    // $64 is 100 and x0C is 12, so the result has to be the very listing of the plain decimal
    // figures.
    EXPECT_EQ(hex.out, ReadFile(fs::path(HENSAI_TEST_DATA) / "equal-100-yen-3-payments.cp932.txt"));

    // Blanks and signs aside, an option left out keeps its default: no principal is given here,
    // and the first row shows it, as 445,922 repaid and 9,554,078 left make 10,000,000.
    const CliResult twiceYearly = Run({"--interval", "twice-yearly", "--payments", "20", "--first-year", "2006",
                                       "--first-month", "2", "--method", "level"});
    EXPECT_EQ(twiceYearly.status, 0);
    EXPECT_NE(twiceYearly.out.find("  1 (2006/ 2)   562,448   116,526   445,922     562,448   9,554,078\n"),
              std::string::npos);
}

TEST_F(Cli, ErrorsGoToStandardErrorWithTheFullStop)
{
    // One failing command line with its message and how much was written before it failed.
    struct Case {
        std::vector<std::string> args;
        std::string err;
        // Line feeds expected on standard output, the header's among them; 0 when the failure
        // comes before the listing is begun.
        std::size_t linesWritten;
    };
    // A text that cannot be converted fails before the header. So does a division by 0 payments,
    // under either method. '2,375' is refused because the C locale's decimal separator is the full
    // stop.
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
        // Status 1 and not 2: the options were well formed, their values were not usable. A usage
        // error would also add the line pointing to the help.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')), c.linesWritten);
    }
}

// Two failures at different points: a value refused before the output file is touched, and a file
// that cannot be made at all.
TEST_F(Cli, FileIsUntouchedByAFailureBeforeTheListing)
{
    const fs::path file = dir_ / "kept.txt";
    std::ofstream(file) << "old content";
    // The value is converted before the file is opened for writing; the other way round, a typing
    // error would cost the user the earlier listing.
    const CliResult result = Run({"--payments", "x", "-o", file.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(file), "old content");

    const fs::path missing = dir_ / "no-such-folder" / "out.txt";
    const CliResult uncreatable = Run({"-o", missing.string()});
    EXPECT_EQ(uncreatable.status, 1);
    // The message repeats the path as it was given, and the status is 1: a missing folder is a
    // failure of the run, not wrong usage.
    EXPECT_EQ(uncreatable.err, "hensai-cli: ファイル " + missing.string() + " を作成できません.\n");
}

// Shows that a new listing is written beside the old one and takes its place only when complete:
// with the disk full half-way, the old file still has to be whole.
TEST_F(Cli, AFullDiskLeavesTheOldListingWhole)
{
    hensai::testing::SmallFileSystem small;
    // The file system may not be mountable where the tests run; the test is then skipped with the
    // reason instead of failing.
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    const fs::path file = fs::path(small.Path()) / "loan.txt";
    ASSERT_EQ(Run({"--payments", "12", "-o", file.string()}).status, 0);
    const std::string old = ReadFile(file);
    // 897 bytes are 13 lines, the header and 12 rows, of 67 columns and a two-byte line end: 13 ×
    // 69. Pinning the size makes sure the file kept further down was a full listing to begin with.
    ASSERT_EQ(old.size(), 897u);

    // 5,000 rows at 69 bytes or more come to over 340,000 bytes, meant to outgrow the file system
    // after the writing has begun.
    const CliResult result = Run({"--payments", "5000", "-o", file.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "hensai-cli: ストリームへの書き込みエラー.\n");
    EXPECT_EQ(ReadFile(file), old);
    // The unfinished new file has to be gone as well, or each failed save would leave the disk
    // fuller than before.
    EXPECT_EQ(NamesIn(small.Path()), std::vector<std::string>{"loan.txt"});
}

// Goes through the kinds of target in turn: a symbolic link, a read-only file, a locked file and a
// device. The first is replaced behind the link, the next two are refused with their content kept,
// the last is written directly.
TEST_F(Cli, OutputFileIsReplacedSafely)
{
    const std::string expected = ReadFile(fs::path(HENSAI_TEST_DATA) / "equal-100-yen-3-payments.cp932.txt");
    // Builds the message for a path that cannot be written; the read-only and the locked file give
    // the same one.
    const auto refused = [&](const fs::path& path) {
        return "hensai-cli: ファイル " + path.string() + " を作成できません.\n";
    };

    // A symbolic link stays, and the file it points to takes the listing
    // with the permission bits it had.
    fs::create_directories(dir_ / "real");
    const fs::path file = dir_ / "real" / "loan.txt";
    std::ofstream(file) << "old";
    // Read for the group but not for others is neither the 0600 of a private temporary file nor
    // the usual 0644, so bits that were not carried over would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The target is relative, and a relative link counts from the folder the link is in, so this
    // points to real/loan.txt under the test's folder wherever the program is started.
    fs::create_symlink("real/loan.txt", dir_ / "link.txt");
    EXPECT_EQ(Run(With(kHundredYen, {"-o", (dir_ / "link.txt").string()})).status, 0);
    // Renaming a new file over the link's own name would turn the link into a plain file and leave
    // the real one old.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The replacement is prepared out of sight; nothing of it may stay in the folder of the real
    // file.
    EXPECT_EQ(NamesIn(dir_ / "real"), std::vector<std::string>{"loan.txt"});

    // A read-only file, and one another process holds locked, are refused and kept.
    const fs::path readOnly = dir_ / "read-only.txt";
    std::ofstream(readOnly) << "kept";
    // The content is written first and the permission taken away afterwards, as the test could not
    // open the file for writing any more.
    fs::permissions(readOnly, fs::perms::owner_read);
    CliResult result = Run(With(kHundredYen, {"-o", readOnly.string()}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, refused(readOnly));
    EXPECT_EQ(ReadFile(readOnly), "kept");

    const fs::path locked = dir_ / "locked.txt";
    std::ofstream(locked) << "kept";
    // A descriptor open for reading is enough for flock. The lock belongs to this opening of the
    // file, so the program, which opens the file anew, meets it as another holder's.
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // Run while the lock is held; `holder` is closed only after the result is in, which lets go of
    // the lock.
    result = Run(With(kHundredYen, {"-o", locked.string()}));
    ::close(holder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, refused(locked));
    EXPECT_EQ(ReadFile(locked), "kept");

    // Not a regular file: written in place, as it stands.
    result = Run(With(kHundredYen, {"-o", "/dev/full"}));
    // /dev/full takes the opening and refuses each write for lack of space, so the failure is
    // reported as a write error and not as a file that could not be created.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "hensai-cli: ストリームへの書き込みエラー.\n");
}

// Ties the two ways out together: for each format the file has to equal what standard output gives
// with --cp932.
TEST_F(Cli, EveryFormatGoesToAFileToo)
{
    for (const std::string format : {"text", "csv", "jsonl"}) {
        SCOPED_TRACE(format);
        const CliResult out = Run(With(kHundredYen, {"--format", format, "--cp932"}));
        EXPECT_EQ(out.status, 0);
        const fs::path file = dir_ / ("listing." + format);
        EXPECT_EQ(Run(With(kHundredYen, {"--format", format, "-o", file.string()})).status, 0);
        // The file was asked for without --cp932, so this also shows that -o chooses that encoding
        // for every format in the list.
        EXPECT_EQ(ReadFile(file), out.out);
    }
    // CSV comes out in code page 932 with CR LF even on standard output and without any option,
    // unlike the text listing, which is UTF-8 with line feeds.
    EXPECT_EQ(Run(With(kHundredYen, {"--format", "csv"})).out,
              "\x89\xf1,\x94\x4e,\x8c\x8e,\x95\xd4\x8d\xcf\x8a\x7a,\x97\x98\x91\xa7\x95\xaa,"
              "\x8c\xb3\x8b\xe0\x95\xaa,\x95\xd4\x8d\xcf\x91\x8d\x8a\x7a,\x8e\x63\x8a\x7a\r\n"
              "1,2005,12,34,1,33,34,67\r\n2,2006,1,34,1,33,68,34\r\n3,2006,2,34,0,34,102,0\r\n");
    EXPECT_NE(Run({"--help"}).out.find("lose precision in JavaScript"), std::string::npos);
}

// Each list is wrong by its form alone: an unknown option, a missing or unwanted value, a word
// outside the allowed ones, or options that do not go together.
TEST_F(Cli, UsageErrors)
{
    // --rat could begin both --rate and --rate-path. A bonus month must be a number from 1 to 12,
    // so 0, 13 and x are refused here, whereas an amount that is no integer counts as a failed
    // conversion with status 1.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--payments"}, {"--interval", "weekly"}, {"--method", "annuity"}, {"--format", "xml"},
             {"extra"}, {"--cp932=no"}, {"--help=x"}, {"--version=1"}, {"-x"}, {"-o"}, {"--", "extra"},
             {"--encoding", "latin1"}, {"--summary", "--yearly"}, {"--rat=1"}, {"--bonus", "3000000"},
             {"--bonus", "3000000:13"}, {"--bonus", "3000000:x"}, {"--bonus", "3000000:0"},
             {"--rate-path", "2006/8:0.25:12"}, {"--rate-path", "2006/8:0.25:12:4:5:6"}, {"--stress", "2006"},
             {"--stress", "2006/8:"}, {"--stress", "2006/8:1,,2"}, {"--fixed", "1.9"},
             {"--stress", "2006/8", "--summary"}, {"--stress", "2006/8", "--yearly"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // One line naming the problem, one pointing to the help.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2);
        // rfind with position 0 looks at the start only, so this asks whether the message begins
        // with the program's name.
        EXPECT_EQ(result.err.rfind("hensai-cli: ", 0), 0u);
        EXPECT_TRUE(result.err.ends_with("\nTry 'hensai-cli --help' for more information.\n"));
    }
    // Help and version are answers, not errors: both forms go to standard output and end with 0.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}}) {
        const CliResult help = Run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("--principal"), std::string::npos);
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"-V"}}) {
        const CliResult version = Run(args);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.rfind("hensai-cli ", 0), 0u);
    }
}

// Only CSV gets the mark, because spreadsheets take a CSV file without one for the local code
// page; the other formats are compared with their output without the option.
TEST_F(Cli, CsvInUtf8StartsWithAByteOrderMark)
{
    // The same records as code page 932, converted, after EF BB BF; the
    // summary and the yearly table too, to standard output and to a file.
    const std::string file = ::testing::TempDir() + "/utf8.csv";
    for (const auto& output : std::vector<std::vector<std::string>>{
             {}, {"--summary"}, {"--yearly"}, {"--prepay", "2006/8:1000000"}}) {
        SCOPED_TRACE(::testing::PrintToString(output));
        std::vector<std::string> args = {"--format", "csv"};
        args.insert(args.end(), output.begin(), output.end());
        // Without --encoding CSV is in code page 932, which gives the records to convert and
        // compare with.
        const CliResult cp932 = Run(args);
        args.insert(args.end(), {"--encoding", "utf-8"});
        const CliResult utf8 = Run(args);
        EXPECT_EQ(utf8.status, 0);
        // Converting the first output and putting the mark in front has to give the second
        // exactly, so nothing but the encoding may differ between them, line ends included.
        EXPECT_EQ(utf8.out, "\xEF\xBB\xBF" + hensai::Cp932ToUtf8(cp932.out));
        // Added to the list that already asks for UTF-8, so -o must not put its own code page 932
        // in place of an encoding that was named.
        args.insert(args.end(), {"-o", file});
        EXPECT_EQ(Run(args).status, 0);
        EXPECT_EQ(ReadFile(file), utf8.out);
    }
    // Text and JSON Lines are UTF-8 already: no mark.
    EXPECT_EQ(Run({"--encoding", "utf-8"}).out, Run({}).out);
    // Naming the encoding that CSV has anyway changes nothing.
    EXPECT_EQ(Run({"--format", "csv", "--encoding", "cp932"}).out, Run({"--format", "csv"}).out);
}

// Values joined by \"=\", values in the next word, a closing \"--\" and the short option with its
// value attached all have to lead to the same bytes.
TEST_F(Cli, OptionsTakeTheirValuesInEveryUsualForm)
{
    // Made by the program itself in the form used elsewhere, so this test is about the forms alone
    // and not about the figures.
    const std::string expected = Run(With(kHundredYen, {"--cp932"})).out;
    const fs::path file = dir_ / "joined.txt";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--principal=100", "--rate=12", "--payments=3", "--first-year=2005", "--first-month=12", "--cp932"},
             With(kHundredYen, {"--cp932", "--"}),
             With(kHundredYen, {"-o", "-"}),
             With(kHundredYen, {"-o-"})}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        // \"-o -\" and \"-o-\" stand for standard output, yet their output equals that of --cp932:
        // giving -o chooses the encoding of a saved file even when there is no file.
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"stderr", "stdout"}));
    }
    // Here the name follows the letter without a blank.
    EXPECT_EQ(Run(With(kHundredYen, {"-o" + file.string()})).status, 0);
    EXPECT_EQ(ReadFile(file), expected);
}

// Help and version are often piped or redirected, and a write that fails must not end in status 0.
TEST_F(Cli, HelpAndVersionReportAFailedWrite)
{
    for (const std::string option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // The redirection inside the shell line replaces the file Start had set up for standard
        // output, while standard error still goes to its file and can be checked.
        CliResult result = Shell("$HENSAI " + option + " > /dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "hensai-cli: ストリームへの書き込みエラー.\n");
        // \">&-\" closes standard output before the program starts, so there is no descriptor 1 to
        // write to at all, a different failure from a full device.
        result = Shell("$HENSAI " + option + " >&-");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "hensai-cli: ストリームへの書き込みエラー.\n");
    }
}

// A locale compiled from Debian's sources into `folder`, for LOCPATH; false
// where the tools or the sources are missing.
bool BuildLocale(const fs::path& folder, const std::string& source, const std::string& charset)
{
    // localedef makes the locale's own folder but not those above it.
    fs::create_directories(folder);
    const std::string command = "localedef -i " + source + " -f " + charset + " '" +
                                (folder / (source + "." + charset)).string() + "' >/dev/null 2>&1";
    // localedef may end with a status other than 0 over mere warnings although the locale was
    // written. The presence of LC_NUMERIC, the part that holds the separators, therefore counts as
    // success too.
    return std::system(command.c_str()) == 0 || fs::exists(folder / (source + "." + charset) / "LC_NUMERIC");
}

TEST_F(Cli, LocaleSeparatorsAreCodePage932Characters)
{
    const fs::path locales = dir_ / "locales";
    // Their thousands separator is one byte of their own character set, with
    // no one-byte form in code page 932: the listing takes "," instead.
    const std::pair<std::string, std::string> legacy[] = {{"fr_FR", "ISO-8859-1"}, {"ru_RU", "KOI8-R"}};
    // Each locale is built, then used for the text listing, for code page 932 and for CSV.
    for (const auto& [source, charset] : legacy) {
        SCOPED_TRACE(source + "." + charset);
        if (!BuildLocale(locales, source, charset))
            GTEST_SKIP() << "localedef cannot build " << source << "." << charset;
        // LOCPATH makes the C library look for compiled locales in the test's folder, so nothing
        // has to be installed on the machine.
        const std::vector<std::pair<std::string, std::string>> environment = {
            {"LOCPATH", locales}, {"LC_ALL", source + "." + charset}};
        // The rate is given with the locale's decimal comma, 2,375, and the reference run in the C
        // locale leaves it out and takes the default of the same value. Equal output means the
        // comma was understood while the thousands separator fell back.
        for (const std::vector<std::string>& format : {std::vector<std::string>{}, {"--cp932"}, {"--format", "csv"}}) {
            SCOPED_TRACE(::testing::PrintToString(format));
            const CliResult result =
                Run(With({"--rate", "2,375", "--payments", "3", "--principal", "10000000"}, format), environment);
            const CliResult plain = Run(With({"--payments", "3", "--principal", "10000000"}, format));
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.out, plain.out);
        }
    }
}

// German swaps the two separators, so an amount, a rate typed in and the help text can each show
// whether the locale was followed.
TEST_F(Cli, TheDefaultRateIsWrittenWithTheLocalesDecimalSeparator)
{
    const fs::path locales = dir_ / "locales";
    if (!BuildLocale(locales, "de_DE", "UTF-8"))
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";
    // LC_ALL is unset, as its value C would otherwise win over the LANG given after it.
    const std::vector<std::pair<std::string, std::string>> german = {
        {"LOCPATH", locales}, {"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}};
    const CliResult byDefault = Run({"--payments", "2"}, german);
    EXPECT_EQ(byDefault.status, 0) << byDefault.err;
    // Two payments on 10,000,000 repay 5,000,000 each. A month's interest is 10,000,000 × 2.375 %
    // / 12 = 19,791.67, rounded to 19,792, so the first payment is 5,019,792, written with full
    // stops for the thousands.
    EXPECT_NE(byDefault.out.find("  1 (2005/ 9) 5.019.792    19.792 5.000.000   5.019.792   5.000.000\n"),
              std::string::npos);
    // A rate given is read as the window's box reads it: with ",".
    EXPECT_EQ(Run({"--payments", "2", "--rate", "2,375"}, german).out, byDefault.out);
    // The full stop is no decimal separator here, so a rate typed the English way is refused and
    // not read as some other number.
    EXPECT_EQ(Run({"--payments", "2", "--rate", "2.375"}, german).status, 1);
    // --help gives the default as it is typed there.
    const std::string help = Run({"--help"}, german).out;
    EXPECT_NE(help.find("annual interest rate in percent (2,375)\n"), std::string::npos) << help;
}

// Runs each pair of command lines, one with a plan file and one with plain options, and wants the
// same result from both.
TEST_F(Cli, APlanIsReadAsItsOptionsWouldBe)
{
    const fs::path plan = dir_ / "plan.txt";
    struct Case {
        // The content of the file, byte for byte: the cases differ in their line ends, their
        // byte-order mark and the number of plans.
        std::string file;
        std::vector<std::string> plan;     // with --plan
        std::vector<std::string> options;  // the same without
    };
    const Case cases[] = {
        // Editors' line ends and byte-order mark.
        {"\xEF\xBB\xBF[A]\nmethod=level\npayments=24\n", {"--summary"}, {"--method", "level", "--payments", "24", "--summary"}},
        {"[A]\rmethod=level\r[B]\rpayments=24\rprepay=2006/8:100000\r", {"--plan-name", "B"},
         {"--payments", "24", "--prepay", "2006/8:100000"}},
        // More plans than the window holds.
        {"[A]\n[B]\n[C]\n[D]\n[E]\n[F]\nmethod=level\npayments=6\n", {"--plan-name", "F"},
         {"--method", "level", "--payments", "6"}},
        // A plan's method is chosen as --method chooses it.
        {"[A]\nmethod=equal\n", {"--solve", "principal", "--budget", "100000"},
         {"--method", "equal", "--solve", "principal", "--budget", "100000"}},
        {"[A]\nmethod=level\n", {"--solve", "principal", "--budget", "100000"},
         {"--method", "level", "--solve", "principal", "--budget", "100000"}},
        {"[A]\nmethod=equal\n", {"--method", "level", "--solve", "payments", "--budget", "100000"},
         {"--solve", "payments", "--budget", "100000"}},
    };
    // The one file is written again for each case, so its name tells nothing about which case
    // failed; the trace shows the content.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(plan, c.file);
        const CliResult planned = Run(With({"--plan", plan.string()}, c.plan));
        const CliResult given = Run(c.options);
        // Status, output and errors are all compared, so a pair that was refused would have to be
        // refused in the same words.
        EXPECT_EQ(planned.status, given.status) << planned.err;
        EXPECT_EQ(planned.out, given.out);
        EXPECT_EQ(planned.err, given.err);
    }
}

// The default rate has to be written for the locale before it is read back: in German \"2.375\"
// would be refused, as the test of the default rate shows.
TEST_F(Cli, APlanWithoutARateTakesTheDefaultInTheLocale)
{
    const fs::path locales = dir_ / "locales";
    if (!BuildLocale(locales, "de_DE", "UTF-8"))
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";
    const fs::path plan = dir_ / "plan.txt";
    WriteFile(plan, "[A]\nmethod=level\n");
    // The locale can come from either variable, and both have to reach the default rate.
    for (const auto& [name, value] : {std::pair{"LC_ALL", "de_DE.UTF-8"}, std::pair{"LANG", "de_DE.UTF-8"}}) {
        SCOPED_TRACE(name);
        // The order counts: the first empty value unsets LC_ALL, and where `name` is LC_ALL itself
        // the later pair sets it again.
        const std::vector<std::pair<std::string, std::string>> german = {
            {"LOCPATH", locales}, {"LC_ALL", ""}, {name, value}};
        const CliResult planned = Run({"--plan", plan.string(), "--summary"}, german);
        EXPECT_EQ(planned.status, 0) << planned.err;
        // The same plan as plain options, with the rate typed out as a German user would type it.
        EXPECT_EQ(planned.out, Run({"--method", "level", "--rate", "2,375", "--summary"}, german).out);
    }
}

// Each file fails for its own reason, and each has to fail quickly: neither by waiting for a
// writer nor by reading without end.
TEST_F(Cli, PlanFilesThatCannotBeReadAreRefusedAtOnce)
{
    const fs::path fifo = dir_ / "fifo";
    // An ordinary opening of a pipe for reading blocks until someone opens it for writing, and
    // here nobody does.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    // Four bytes of heading and 1,048,576 of comment make 1,048,580, just past the limit of 1 MiB.
    WriteFile(dir_ / "large.txt", "[A]\n" + std::string(1 << 20, '#'));
    // The heading, the method and the first '#' take 4 + 13 + 1 = 18 bytes, so the file is exactly
    // 1,048,576 bytes long, the largest that is still read.
    WriteFile(dir_ / "just.txt", "[A]\nmethod=level\n#" + std::string((1 << 20) - 18, '#'));
    // Only a comment and an empty line, ended by CR alone: a readable file that holds no plan.
    WriteFile(dir_ / "comments.txt", "# nothing\r\r");
    // The length is given because a string made from the literal alone would end at the zero byte:
    // 4 + 13 + 1 + 1 = 19.
    WriteFile(dir_ / "nul.txt", std::string("[A]\nprincipal=100\0\n", 19));
    WriteFile(dir_ / "cap.txt", "[A]\nmethod=level\ndeduction-cap=30000000\n");
    struct Case {
        std::string file;
        int status;
        std::string err;
    };
    const Case cases[] = {
        // No writer: waiting for one would wait for ever.
        {"fifo", 1, "hensai-cli: 比較案のファイル 'fifo' は通常のファイルではなく、読めません.\n"},
        // Read to its end, it grows without end.
        {"/dev/zero", 1, "hensai-cli: 比較案のファイル '/dev/zero' は通常のファイルではなく、読めません.\n"},
        {"folder", 1, "hensai-cli: 比較案のファイル 'folder' はフォルダで、読めません.\n"},
        {"large.txt", 1, "hensai-cli: 比較案のファイル 'large.txt' は 1 MiB を超え、比較案のファイルではありません.\n"},
        {"just.txt", 0, ""},
        {"missing.txt", 1, "hensai-cli: 比較案のファイル 'missing.txt' を読めません.\n"},
        {"comments.txt", 1, "hensai-cli: 比較案のファイル 'comments.txt' に案がありません.\n"},
        {"nul.txt", 1, "hensai-cli: 比較案のファイルの 2 行目: principal の値 '100\\x00' が読めません.\n"},
        {"cap.txt", 1, "hensai-cli: 比較案のファイルの 3 行目: deduction-cap goes with deduction.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Bounded, so that a fault shows as a failure rather than a stall
        // (in memory only when run natively without AddressSanitizer: it and
        // an emulator reserve more).
#ifdef __SANITIZE_ADDRESS__
        const std::string memory;
#else
        // A single word in Program means that no emulator is in front, the one situation in which
        // the limit on address space is set.
        const std::string memory = Program().size() == 1 ? "ulimit -v 2000000; " : "";
#endif
        // timeout ends a program that hangs after ten seconds and gives a status of its own, 124,
        // which no case expects. The names are relative to the test's folder, and the messages
        // repeat them as typed.
        const CliResult result = Shell(memory + "timeout 10 $HENSAI --payments 2 --plan " + c.file);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
    }
}

// These names stand for a descriptor that is already open. Putting a new file in their place, or
// emptying them first, would lose what the shell had arranged.
TEST_F(Cli, NamesOfOpenFilesAreWrittenWhereTheyStand)
{
    const std::string listing = Run(With(kHundredYen, {"--cp932"})).out;
    // Appending stays appending.
    WriteFile(dir_ / "log.txt", "earlier\n");
    // Three names for the same descriptor 1; each is tried once appending to a file and once into
    // a pipe.
    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        CliResult result = Shell("$HENSAI --principal 100 --rate 12 --payments 3 --first-year 2005 "
                                 "--first-month 12 -o " + name + " >> log.txt");
        EXPECT_EQ(result.status, 0) << result.err;
        result = Shell("$HENSAI --principal 100 --rate 12 --payments 3 --first-year 2005 "
                       "--first-month 12 -o " + name + " | cat");
        EXPECT_EQ(result.status, 0) << result.err;
        // A pipeline's status is that of its last command, here cat, so it is the listing compared
        // here that shows the program wrote everything.
        EXPECT_EQ(result.out, listing);
    }
    // One listing for each of the three names, behind the line that was there before: nothing was
    // emptied and nothing written over.
    EXPECT_EQ(ReadFile(dir_ / "log.txt"), "earlier\n" + listing + listing + listing);
}

// The same failure, three rows into the listing, is sent to an existing file, to a new name and to
// standard output.
TEST_F(Cli, AFileGetsTheWholeListingOrNothing)
{
    // The year passes 2147483647 after the third row.
    const std::vector<std::string> failing = {"--borrow-year", "2147483647", "--first-year", "2147483647",
                                              "--first-month", "10"};
    const fs::path kept = dir_ / "keep.txt";
    WriteFile(kept, "old content");
    const fs::path fresh = dir_ / "fresh.txt";
    // The first name exists and must keep its content; the second does not and must not appear.
    for (const fs::path& file : {kept, fresh}) {
        const CliResult result = Run(With(failing, {"-o", file.string()}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "hensai-cli: 整数のオーバーフロー.\n");
    }
    EXPECT_EQ(ReadFile(kept), "old content");
    // Neither fresh.txt nor any temporary file may be in the folder, only what the test put there
    // and the two captured streams.
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"keep.txt", "stderr", "stdout"}));
    // Standard output still has the rows before the failure.
    const std::string streamed = Run(With(failing, {"-o", "-"})).out;
    // The header and three rows: \"-o -\" streams the rows as they come and cannot take them back,
    // so the rule of all or nothing holds for files only.
    EXPECT_EQ(std::count(streamed.begin(), streamed.end(), '\n'), 4);
}

TEST_F(Cli, ASignalPartWayLeavesTheFileAsItWas)
{
    // Caught, a signal removes the temporary file; a kill leaves it, hidden,
    // and never a file of the name given that could pass for a finished save.
    const fs::path kept = dir_ / "kept.txt";
    // Takes a full path or a bare name, as filename() of a bare name is the name itself; the test
    // uses it both ways.
    const auto isTemporary = [](const fs::path& name) { return name.filename().string().starts_with(".hensai-save-"); };
    // SIGINT, SIGTERM and SIGHUP can be caught and cleaned up after; SIGKILL cannot, which is why
    // it alone may leave something behind.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (exists ? ", replacing" : ", new name"));
            if (exists)
                WriteFile(kept, "old");
            // Ten million rows keep the program writing long enough for the signal to arrive
            // part-way. Start is used without Finish, since the id is needed while the program
            // still runs.
            const pid_t pid = Start(With(Program(), {"--payments", "10000000", "-o", kept.string()}));
            // Until the temporary file has taken some rows.
            const auto temporary = [&] {
                // The temporary file is looked for in the folder of the target. 100,000 bytes are
                // some 1,400 rows, enough to show that the listing is well under way.
                for (const auto& entry : fs::directory_iterator(dir_))
                    if (isTemporary(entry.path()) && entry.file_size() > 100000)
                        return true;
                return false;
            };
            // Looks every 10 ms, 3,000 times at most, so it gives up after about 30 seconds.
            for (int wait = 0; wait < 3000 && !temporary(); ++wait)
                ::usleep(10000);
            ASSERT_TRUE(temporary());
            ::kill(pid, signal);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // Even after cleaning up, the program has to end by the signal itself and not by an
            // ordinary exit, so that a calling shell can tell it was interrupted.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
            std::vector<std::string> names;
            std::vector<std::string> left;
            // Parts the names in two: temporary files into `left`, all others into `names`.
            for (const std::string& name : NamesIn(dir_))
                (isTemporary(name) ? left : names).push_back(name);
            EXPECT_EQ(names, exists ? (std::vector<std::string>{"kept.txt", "stderr", "stdout"})
                                    : (std::vector<std::string>{"stderr", "stdout"}));
            EXPECT_EQ(left.size(), signal == SIGKILL ? 1u : 0u);
            if (exists) {
                EXPECT_EQ(ReadFile(kept), "old");
            }
            // The temporary file of a killed program has to go before the next round, whose wait
            // would otherwise find it at once and signal too early.
            for (const std::string& name : left)
                fs::remove(dir_ / name);
            // Removed so that the round with a new name starts without the file.
            fs::remove(kept);
        }
    }
}

// Replacing a file by renaming gives this name a new file while the other links keep the old one.
// The names would silently part, so the program refuses.
TEST_F(Cli, AFileWithOtherHardLinksIsRefusedAndKept)
{
    const fs::path file = dir_ / "loan.txt";
    WriteFile(file, "old");
    // Both names now stand for one file with a link count of 2.
    fs::create_hard_link(file, dir_ / "backup.txt");
    const CliResult result = Run(With(kHundredYen, {"-o", file.string()}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "hensai-cli: ファイル " + file.string() +
                              " を作成できません: ほかの名前 (ハードリンク) もあるため、丸ごと置き換えられません.\n");
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(ReadFile(dir_ / "backup.txt"), "old");
    // Refused without leaving a temporary file: the two names, the two captured streams and
    // nothing else.
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"backup.txt", "loan.txt", "stderr", "stdout"}));
}

// A control character printed as it is could move the cursor or change a terminal's title, so
// messages show it as \\x and two hexadecimal digits, whether it came in a path, a value or an
// option's name.
TEST_F(Cli, ControlCharactersInMessagesAreShownEscaped)
{
    // Holds the escape sequence that clears a terminal and, in the file name, the bell.
    const fs::path name = dir_ / "no\x1b[2Jfolder" / "out\x07.txt";
    const CliResult result = Run({"-o", name.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "hensai-cli: ファイル " + dir_.string() + "/no\\x1b[2Jfolder/out\\x07.txt を作成できません.\n");
    // A tab is character 09, so \"1\", tab, \"2\" reads 1\\x092: the escape ends after two digits
    // and the last 2 is the user's own.
    EXPECT_EQ(Run({"--payments", "1\t2"}).err, "hensai-cli: '1\\x092' は整数ではありません.\n");
    // getopt's complaints too.
    EXPECT_EQ(Run({"--\x1b]0;x\x07"}).err,
              "hensai-cli: option '--\\x1b]0;x\\x07' unrecognized\nTry 'hensai-cli --help' for more information.\n");
    // The expected text is 54 bytes long, and only that much of the message is compared.
    EXPECT_EQ(Run({"--cp932=\x1b"}).err.substr(0, 54), "hensai-cli: option '--cp932' doesn't allow an argument");
}

// Covers both dangers of repeating a value in a message: its length and bytes that are not valid
// UTF-8.
TEST_F(Cli, EchoedValuesAreCutAndBytesThatAreNotUtf8Escaped)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // A hundred thousand digits, of which the message may show only the first 64 and an ellipsis.
    const std::string digits(100000, '7');
    std::string wide;
    // Seventy characters of three bytes each. The cut counts characters, so 64 × 3 = 192 bytes
    // stay, and a count of bytes would give a different text.
    for (int i = 0; i < 70; ++i)
        wide += "円";
    // A value of exactly 64 characters is shown whole with no ellipsis. In \"\\xc3(\" the first
    // byte announces a second that does not follow: it alone is escaped, and the bracket stays
    // readable.
    const Case cases[] = {
        {{"--bonus", digits + ":6"}, "hensai-cli: '" + std::string(64, '7') + "…' は整数ではありません.\n"},
        {{"--bonus", "\xff\xfe:6"}, "hensai-cli: '\\xff\\xfe' は整数ではありません.\n"},
        {{"--method", "\xc3("}, "hensai-cli: --method takes equal or level, not '\\xc3('" + kUsage},
        // Overlong forms and surrogates are no UTF-8 either; a character is never cut in two.
        {{"--method", "\xc0\xaf\xed\xa0\x80"},
         "hensai-cli: --method takes equal or level, not '\\xc0\\xaf\\xed\\xa0\\x80'" + kUsage},
        {{"--payments", wide}, "hensai-cli: '" + wide.substr(0, 64 * 3) + "…' は整数ではありません.\n"},
        {{"--payments", std::string(64, '9')}, "hensai-cli: '" + std::string(64, '9') + "' は整数ではありません.\n"},
    };
    for (const Case& c : cases) {
        const CliResult result = Run(c.arguments);
        EXPECT_EQ(result.err, c.err) << c.arguments[0];
    }
}

// Follows one deduction through the listing, the yearly table and the summary, and then the
// refusals of its options.
TEST_F(Cli, TheDeductionOnTheYearlyTableAndTheSummary)
{
    const std::vector<std::string> loan = LoanOf2026("40000000", "0.8", "420");
    const auto with = [&](const std::vector<std::string>& more) { return With(loan, more); };
    // The listing stays as it is.
    EXPECT_EQ(Run(with({"--deduction", "new:zeh"})).out, Run(loan).out);
    // A year object each, the deduction null outside the period.
    const std::string jsonl = Run(with({"--deduction", "new:zeh", "--income-tax", "120000", "--taxable-income",
                                        "3000000", "--yearly", "--format", "jsonl"}))
                                  .out;
    // The year-end balance of 39,254,995 is over the cap, so the base is 35,000,000 and 0.7 % of
    // it 245,000. That is 5,601 more than the interest of 239,399. Income tax takes up 120,000 and
    // resident tax 97,500, and 245,000 − 217,500 = 27,500 is lost.
    EXPECT_NE(jsonl.find(R"({"year":2026,"paid":984404,"interest":239399,"principal":745005,"prepaid":0,)"
                         R"("balance":39254995,"deduction":{"base":35000000,"amount":245000,"less_interest":5601,)"
                         R"("income_tax":120000,"resident_tax":97500,"lost":27500}})"),
              std::string::npos)
        << jsonl.substr(0, 400);
    // A later year still has its object with the key present, so a reader finds the same keys in
    // each line.
    EXPECT_NE(jsonl.find(R"("balance":25605570,"deduction":null})"), std::string::npos);
    const std::string summary = Run(with({"--deduction", "new:zeh", "--price", "45000000", "--summary", "--format",
                                          "jsonl"}))
                                    .out;
    // 2026 to 2038 are 13 years with both ends counted; 7 tenths stand for 0.7 %.
    EXPECT_NE(summary.find(R"("deduction":{"first_year":2026,"last_year":2038,"cap":35000000,"years":13,)"
                           R"("rate_tenths":7,"total":2930900,"eligible":true,"ended":null}})"),
              std::string::npos)
        << summary;
    // The figures go with --deduction, and are read as boxes are.
    const Refusal refusals[] = {
        {{"--price", "45000000", "--summary"}, "hensai-cli: --price goes with --deduction" + kUsage, 2},
        {{"--family", "--yearly"}, "hensai-cli: --family goes with --deduction" + kUsage, 2},
        {{"--deduction", "new:gold"},
         "hensai-cli: --deduction takes KIND:GRADE (new, resale or existing; certified, zeh, energy or other), not "
         "'new:gold'" +
             kUsage,
         2},
        {{"--deduction", "new:zeh", "--price", "4500万", "--summary"},
         "hensai-cli: 住宅ローン控除の取得対価 '4500万' は整数ではありません.\n", 1},
        {{"--deduction", "new:other", "--summary"},
         "hensai-cli: 住宅ローン控除: 2026 年入居の新築・その他は表では対象外のため、控除限度額と控除期間を指定してください.\n", 1},
    };
    ExpectRefused(loan, refusals);
}

// Two events that shorten the term in different ways have to be told apart in the summary's last
// line.
TEST_F(Cli, TheSummaryNamesTheEventThatEndedTheDeduction)
{
    // The cap is given with --deduction-cap instead of being left to the program's table.
    const std::vector<std::string> loan = With(LoanOf2026("20000000", "1.0", "180"),
                                               {"--deduction", "new:zeh", "--deduction-cap", "20000000", "--summary"});
    struct Case {
        const char* name;
        std::vector<std::string> event;
        // The line expected at the very end of the summary. 2029/3 is payment 36, counted from
        // 2026/4. Without an event 180 − 36 = 144 payments would remain, more than the 120 of ten
        // years.
        std::string line;
    };
    // 116 payments left, or a new loan of 100: under ten years either way.
    const Case cases[] = {
        {"a prepayment", {"--prepay", "2029/3:7000000"},
         "  控除の終了            2029 年から (36 回目の後の繰上返済で返済期間が 10 年未満)\n"},
        {"a refinance", {"--refinance", "2029/3:1.0:100"},
         "  控除の終了            2029 年から (36 回目の後の借り換えで返済期間が 10 年未満)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = loan;
        arguments.insert(arguments.end(), c.event.begin(), c.event.end());
        const CliResult result = Run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.ends_with(c.line)) << result.out;
    }
}

// One scenario with an event that applies, a rate change and a prepayment too late to apply, read
// in text, JSON Lines and CSV.
TEST_F(Cli, EventsInEveryFormat)
{
    const std::vector<std::string> scenario = {"--method", "level", "--prepay", "2006/8:1000000",
                                               "--rate-change", "2007/1:3", "--prepay", "2014/12:1"};
    // Text: one line after its row, never taken for a row.
    const CliResult text = Run(scenario);
    EXPECT_EQ(text.status, 0) << text.err;
    // The event's figures carry on from row 12: 1,122,201 + 1,000,000 = 2,122,201 paid and
    // 9,103,350 − 1,000,000 = 8,103,350 left. The last row moves from 120 to 107.
    EXPECT_NE(text.out.find(" 12 (2006/ 8)    93,702    18,166    75,536   1,122,201   9,103,350\n"
                            "    * 2006/8 繰上返済 1,000,000 (期間短縮型): 返済額 93,652, 最終回 107, "
                            "返済総額 2,122,201, 残額 8,103,350\n"
                            " 13 (2006/ 9)    93,652"),
              std::string::npos);
    EXPECT_NE(text.out.find("\n    * 2007/1 金利変更 3 %: 返済額 "), std::string::npos);
    // The loan ends with row 107 in 2014/7, so the prepayment of 2014/12 finds no row and is
    // reported after the last one.
    EXPECT_TRUE(text.out.ends_with("    * 2014/12 繰上返済 1: 返済が終わっているため適用しません\n"));

    // JSON Lines: rows keep their keys; events are objects of their own.
    const CliResult json = Run(With(scenario, {"--format", "jsonl"}));
    // The event stands between rows 12 and 13, and \"after\" gives the number of the row it
    // follows.
    EXPECT_NE(json.out.find("\n{\"event\":\"prepayment\",\"after\":12,\"year\":2006,\"month\":8,\"amount\":1000000,"
                            "\"mode\":\"shorten\",\"payment\":93652,\"last\":107,\"total\":2122201,"
                            "\"balance\":8103350}\n{\"number\":13,"),
              std::string::npos);
    EXPECT_NE(json.out.find("{\"event\":\"rate_change\",\"after\":17,\"year\":2007,\"month\":1,\"rate\":\"3\","),
              std::string::npos);
    // 2014/12 would be payment 112 counted from 2005/9. The position is given by the date even
    // though the rows stop at 107.
    EXPECT_TRUE(json.out.ends_with("{\"event\":\"skipped\",\"kind\":\"prepayment\",\"after\":112,\"year\":2014,"
                                   "\"month\":12}\n"));

    // CSV: a last column tells rows and events apart.
    const CliResult csv = Run(With(scenario, {"--format", "csv"}));
    EXPECT_EQ(csv.out.rfind("\x89\xf1,\x94\x4e,\x8c\x8e,\x95\xd4\x8d\xcf\x8a\x7a,\x97\x98\x91\xa7\x95\xaa,"
                            "\x8c\xb3\x8b\xe0\x95\xaa,\x95\xd4\x8d\xcf\x91\x8d\x8a\x7a,\x8e\x63\x8a\x7a,"
                            "\x8b\xe6\x95\xaa\r\n", 0),
              0u);
    // Row and event share the number 12 and are told apart by the last field. The event has no
    // interest, so that field stays empty and the ones after it keep their places.
    EXPECT_NE(csv.out.find("12,2006,8,93702,18166,75536,1122201,9103350,\x95\xd4\x8d\xcf\r\n"
                           "12,2006,8,1000000,,1000000,2122201,8103350,\x8c\x4a\x8f\xe3\x95\xd4\x8d\xcf\r\n"),
              std::string::npos);
}

// Sets the summary and the yearly table of the default loan against the same loan with a
// prepayment or a rise, in each of the modes.
TEST_F(Cli, SummaryAndYearlyTable)
{
    const CliResult plain = Run({"--method", "level", "--summary", "--format", "jsonl"});
    // 120 payments from 2005/9 end in 2015/8, and 10,000,000 + 1,242,025 = 11,242,025. The first
    // and last rows have keys of their own because they differ from the regular 93,702.
    EXPECT_EQ(plain.out, "{\"rows\":120,\"last_year\":2015,\"last_month\":8,\"total_paid\":11242025,"
                         "\"interest_paid\":1242025,\"prepaid\":0,\"first_payment\":93702,\"final_payment\":93702,"
                         "\"first_row_payment\":91479,\"last_row_payment\":93710}\n");
    const CliResult shorten = Run({"--method", "level", "--summary", "--format", "jsonl", "--prepay", "2006/8:1000000"});
    // What is saved is the difference of the two runs: 1,242,025 − 1,019,149 = 222,876 of
    // interest, and 120 − 107 = 13 rows, given as one year and one month.
    EXPECT_EQ(shorten.out,
              "{\"rows\":107,\"last_year\":2014,\"last_month\":7,\"total_paid\":11019149,\"interest_paid\":1019149,"
              "\"prepaid\":1000000,\"first_payment\":93702,\"final_payment\":93652,"
              "\"first_row_payment\":91479,\"last_row_payment\":93660,"
              "\"plain\":{\"rows\":120,\"last_year\":2015,\"last_month\":8,\"total_paid\":11242025,"
              "\"interest_paid\":1242025,\"prepaid\":0,\"first_payment\":93702,\"final_payment\":93702,"
              "\"first_row_payment\":91479,\"last_row_payment\":93710},"
              "\"saved\":{\"interest\":222876,\"rows\":13,\"years\":1,\"months\":1,\"total\":222876},\"skipped\":[]}\n");
    // With the default method the payment changes from row to row, so there is no regular one to
    // name and both keys are null.
    EXPECT_NE(Run({"--summary", "--format", "jsonl"}).out.find("\"first_payment\":null,\"final_payment\":null"),
              std::string::npos);
    const CliResult text = Run({"--method", "level", "--summary", "--prepay", "2006/8:1000000:reduce"});
    // In this mode the number of payments stays and the payment falls, so the savings are smaller
    // than with the shortened term: 111,676 against 222,876.
    EXPECT_NE(text.out.find("利息軽減額                       111,676\n"), std::string::npos);
    EXPECT_NE(text.out.find("毎回の返済額 (変更後)             83,409\n"), std::string::npos);
    EXPECT_NE(text.out.find("初回の返済額                      91,479\n最終回の返済額                    83,385\n"),
              std::string::npos);
    // The term stays: the effect is the payment's fall, not a shortening of nothing.
    EXPECT_NE(text.out.find("毎回の返済額            93,702 → 83,409 (10,293 円減)\n"), std::string::npos);
    EXPECT_EQ(text.out.find("短縮期間"), std::string::npos);

    // A rise is named as one, never a negative saving.
    const CliResult rise = Run({"--method", "level", "--summary", "--rate-change", "2006/8:3"});
    EXPECT_NE(rise.out.find("利息増加額                       278,967\n"), std::string::npos);
    EXPECT_NE(rise.out.find("総返済額の増加                   278,967\n"), std::string::npos);
    // The rise has a wording of its own, and the minus sign must not appear anywhere in the
    // summary.
    EXPECT_EQ(rise.out.find("-278,967"), std::string::npos);

    // 期間短縮型（返済額据置）: what would not cover one more row is named, in
    // each format; a prepayment beyond the balance repaid it and leaves nothing.
    const std::vector<std::string> keep = {"--method", "level", "--summary", "--prepay", "2006/8:1000000:keep",
                                           "--prepay", "2007/8:99999999:keep"};
    // Puts the common options in front of those given, and returns the output only.
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), keep.begin(), keep.end());
        return Run(more).out;
    };
    // 4,321 of the 1,000,000 could not be used, since in this mode the payment is kept and only
    // whole rows are repaid early.
    EXPECT_NE(with({}).find("繰上返済されなかった額      2006/8 4,321\n"), std::string::npos) << with({});
    // The second prepayment is larger than the balance. It ends the loan, so nothing of it is
    // listed as left over.
    EXPECT_EQ(with({}).find("2007/8 "), std::string::npos);
    EXPECT_NE(with({"--format", "csv", "--encoding", "utf-8"}).find("繰上返済されなかった額,2006/8 4321\r\n"),
              std::string::npos);
    EXPECT_NE(with({"--format", "jsonl"}).find(",\"not_prepaid\":[{\"year\":2006,\"month\":8,\"amount\":4321}]}"),
              std::string::npos);

    // No row, no payoff date.
    EXPECT_NE(Run({"--payments", "-1", "--summary"}).out.find("完済                        返済なし\n"),
              std::string::npos);
    EXPECT_NE(Run({"--payments", "-1", "--summary", "--format", "jsonl"}).out.find("\"last_year\":null,\"last_month\":null"),
              std::string::npos);
    EXPECT_EQ(Run({"--summary", "--yearly"}).status, 2);

    const CliResult yearly = Run({"--method", "level", "--yearly", "--format", "jsonl", "--prepay", "2006/8:1000000"});
    // With the prepayment the last row is in 2014, so the table has the ten years 2005 to 2014,
    // one line each and no header in this format.
    EXPECT_EQ(std::count(yearly.out.begin(), yearly.out.end(), '\n'), 10);
    // The year's total paid includes the prepayment: 212,716 + 911,508 + 1,000,000 = 2,124,224.
    EXPECT_NE(yearly.out.find("{\"year\":2006,\"paid\":2124224,\"interest\":212716,\"principal\":911508,"
                              "\"prepaid\":1000000,\"balance\":7791969}\n"),
              std::string::npos);
    const CliResult table = Run({"--method", "level", "--yearly"});
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')), "    年      返済額        利息        元金    繰上返済    年末残高");
    // 2015 has the eight payments from January to August: seven of 93,702 and the last of 93,710
    // make 749,624.
    EXPECT_NE(table.out.find("\n  2015     749,624       6,629     742,995           0           0\n"),
              std::string::npos);
    // Amounts wider than their column keep a space before them.
    EXPECT_NE(Run({"--principal", "2147483647", "--payments", "2", "--yearly"})
                  .out.find("\n  2005 2,153,858,989   6,375,342 2,147,483,647           0           0\n"),
              std::string::npos);

    // To a file too, whole or not at all.
    const fs::path file = dir_ / "years.csv";
    // CSV in a file and CSV on standard output share code page 932, so the two can be compared as
    // they are.
    EXPECT_EQ(Run({"--yearly", "--format", "csv", "-o", file.string()}).status, 0);
    EXPECT_EQ(ReadFile(file), Run({"--yearly", "--format", "csv"}).out);
}

TEST_F(Cli, TheSummaryComparesARefinanceOnlyWhenOneApplied)
{
    // 24 payments: a refinance at the last row, or after the loan is repaid, is skipped.
    struct Case {
        const char* name;
        std::vector<std::string> events;
        // Whether the summary has a block for the refinance, in each format alike.
        bool compared;
    };
    // 24 payments from 2005/9 end in 2007/8, where nothing is left to refinance. In the third case
    // the prepayment of 2006/1 is larger than the loan and ends it before 2006/8. In the last, one
    // refinance that applied is enough.
    const Case cases[] = {
        {"applied", {"--refinance", "2006/8:1:12:1000"}, true},
        {"at the last row", {"--refinance", "2007/8:1:12:1000"}, false},
        {"after the loan is repaid", {"--prepay", "2006/1:99999999", "--refinance", "2006/8:1"}, false},
        {"one of two applied", {"--refinance", "2006/8:1:12:1000", "--refinance", "2007/8:2"}, true},
    };
    // The text that opens the block in each format. The line end in front ties the first two to
    // the start of a line, and the CSV one is converted because CSV comes out in code page 932.
    const std::pair<std::string, std::string> formats[] = {
        {"text", "\n借り換え:\n"},
        {"csv", hensai::Utf8ToCp932("\r\n借り換え 諸費用 (現金),")},
        {"jsonl", ",\"refinance\":{\"costs_cash\":"},
    };
    for (const Case& c : cases) {
        for (const auto& [format, block] : formats) {
            SCOPED_TRACE(std::string(c.name) + ", " + format);
            const CliResult result = Run(With({"--payments", "24", "--summary", "--format", format}, c.events));
            EXPECT_EQ(result.status, 0) << result.err;
            // Compared as a truth value, so both a missing block and one that should not be there
            // fail.
            EXPECT_EQ(result.out.find(block) != std::string::npos, c.compared) << result.out;
        }
    }
}

TEST_F(Cli, TheBurdenRatioOfThePlanInTheSummary)
{
    // Level payments of 93,702 a month: the ratio needs no budget left over
    // for a loan, only an income.
    struct Case {
        const char* name;
        std::vector<std::string> budget;
        // For a run with status 0 the last line of the summary, for a failed one the whole of
        // standard error.
        std::string line;  // of the text, or the error
        std::string json;
        int status = 0;
    };
    // Twelve payments of 93,702 are 1,124,424, which is 28.11 % of 4,000,000, shown as 28.1. With
    // 2,000,000 of other repayments against 3,000,000 it is 104.14 %, shown as 104.1. The ratio is
    // rounded down to a tenth, below zero too.
    const Case cases[] = {
        {"within the budget", {"--income", "4000000"}, "返済負担率                        28.1 %\n", "\"burden_tenths\":281}"},
        {"other repayments past the budget", {"--income", "3000000", "--other-repayments", "2000000"},
         "返済負担率                       104.1 %\n", "\"burden_tenths\":1041}"},
        // Payments of 1,789,569,705,835,910: their tenths pass 64 bits, the ratio does not.
        {"absurd payments", {"--principal", "2147483647", "--rate", "1e9", "--payments", "2", "--income", "2147483647"},
         "返済負担率                1000000000.0 %\n", "\"burden_tenths\":10000000000}"},
        {"a ratio wider than its column", {"--principal", "2147483647", "--rate", "1e6", "--payments", "2", "--income", "1"},
         "返済負担率              2147486731971600.0 %\n", "\"burden_tenths\":21474867319716000}"},
        {"a ratio past 64 bits", {"--principal", "2147483647", "--rate", "1e15", "--payments", "2", "--income", "1"},
         "hensai-cli: 整数のオーバーフロー.\n", "", 1},
        // A negative principal pays -93,702 a month: −374.8… tenths, the floor −375.
        {"a negative ratio", {"--principal", "-10000000", "--income", "3000000"}, "返済負担率                       -37.5 %\n",
         "\"burden_tenths\":-375}"},
        {"a negative income", {"--income", "-1"}, "hensai-cli: 年収 -1 は 1 円以上ではありません.\n", "", 1},
        {"negative other repayments", {"--income", "3000000", "--other-repayments", "-2000000000"},
         "hensai-cli: 他の借入の年間返済額 -2000000000 は 0 円以上ではありません.\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> plan = With({"--method", "level", "--summary"}, c.budget);
        const CliResult text = Run(plan);
        EXPECT_EQ(text.status, c.status);
        if (c.status == 0) {
            // Both formats put the ratio last, so the end of the output is enough to check. JSON
            // gives whole tenths where the text gives a percentage.
            EXPECT_TRUE(text.out.ends_with(c.line)) << text.out << text.err;
            EXPECT_TRUE(Run(With(plan, {"--format", "jsonl"})).out.ends_with(c.json + "\n"));
        } else {
            EXPECT_EQ(text.err, c.line);
            // A ratio that cannot be worked out is found before anything is written, so no summary
            // is left half finished.
            EXPECT_EQ(text.out, "");
        }
    }
}

// An event's failure differs from a refusal at the start: the rows up to its month are already
// written, and the message names the event.
TEST_F(Cli, AnEventsArithmeticErrorNamesTheEventAfterTheRowsBeforeIt)
{
    struct Case {
        std::vector<std::string> args;
        // Rows written before the failure, without the header. An event applies after the row of
        // its month, so one in 2005/10 lets 2 rows out and one in 2005/11 lets 3, counted from
        // 2005/9.
        std::size_t rows;
        std::string err;
    };
    // A level payment at 0 % divides by zero. 1e400 is beyond what a double holds, which comes to
    // light when the change is applied and not while the options are read.
    const Case cases[] = {
        {{"--method", "level", "--rate-change", "2005/10:0"}, 2, "hensai-cli: 金利変更 2005/10: 0 による浮動小数点数除算.\n"},
        {{"--method", "level", "--payments", "5", "--rate-change", "2005/11:1e400"}, 3,
         "hensai-cli: 金利変更 2005/11: 浮動小数点数のオーバーフロー.\n"},
        {{"--rate-change", "2005/11:1e400"}, 3, "hensai-cli: 金利変更 2005/11: 浮動小数点数のオーバーフロー.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 1);
        // One more than the rows, for the header.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1 + static_cast<std::ptrdiff_t>(c.rows));
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(Cli, TheEventsOfARowWhoseDateCannotStepOnComeBeforeTheError)
{
    // The rows fall on 11 and 12 of the last year an integer can hold, so after row 2 the date
    // cannot move on. The prepayment belongs to that same row 2.
    const CliResult result = Run({"--borrow-year", "2147483647", "--borrow-month", "10", "--first-year", "2147483647",
                                  "--first-month", "11", "--payments", "3", "--prepay", "2147483647/12:1000",
                                  "--format", "jsonl"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "hensai-cli: 整数のオーバーフロー.\n");
    // The event's line has to follow its row at once; moving the date on before writing the event
    // would lose it.
    EXPECT_NE(result.out.find("\"month\":12,\"payment\":3346527,\"interest\":13194,\"principal\":3333333,"
                              "\"total\":6699652,\"balance\":3333334}\n{\"event\":\"prepayment\",\"after\":2,"),
              std::string::npos);
}

// Part of the loan is repaid twice a year on top of the monthly payments. The test follows the
// sums through the formats and ends with the combinations that are refused.
TEST_F(Cli, ABonusPartInEveryFormat)
{
    const std::vector<std::string> bonus = {"--method", "level", "--bonus", "3000000:12"};
    // Puts the bonus options first and returns the whole result, as some of the calls look at the
    // status or the errors.
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), bonus.begin(), bonus.end());
        return Run(more);
    };
    // 6 and 12 name the same pair.
    EXPECT_EQ(with({}).out, Run({"--method", "level", "--bonus", "3000000:6"}).out);
    // 2005/12 is the first bonus month, row 4. Its payment joins both parts: 65,591 for the month
    // and 168,071 for the bonus make 233,662.
    EXPECT_NE(with({}).out.find("\n  4 (2005/12)   233,662    36,629   197,033     428,878   9,647,448\n"),
              std::string::npos);
    const CliResult json = with({"--format", "jsonl"});
    // The outer figures are for both parts together and the inner object for the bonus part alone,
    // whose 3,000,000 − 144,988 leaves 2,855,012.
    EXPECT_NE(json.out.find("{\"number\":4,\"year\":2005,\"month\":12,\"payment\":233662,\"interest\":36629,"
                            "\"principal\":197033,\"total\":428878,\"balance\":9647448,\"bonus\":{\"payment\":168071,"
                            "\"interest\":23083,\"principal\":144988,\"balance\":2855012}}\n"),
              std::string::npos);
    // January is no bonus month, so row 5 is back to the monthly 65,591.
    EXPECT_NE(json.out.find("{\"number\":5,\"year\":2006,\"month\":1,\"payment\":65591,"), std::string::npos);
    // Converted to UTF-8 so that the expected text can be written readably in this source.
    const std::string csv = hensai::Cp932ToUtf8(with({"--format", "csv"}).out);
    EXPECT_EQ(csv.substr(0, csv.find('\r')), "回,年,月,返済額,利息分,元金分,返済総額,残額,区分");
    EXPECT_NE(csv.find("\r\n3,2005,11,65591,13649,51942,195216,9844481,返済\r\n"
                       "4,2005,12,233662,36629,197033,428878,9647448,ボーナス\r\n"),
              std::string::npos);
    // Cuts the output at the bonus key and compares the rest. From 2005/9 to 2015/8 June and
    // December come ten times each, hence 20 rows, the first of them row 4.
    EXPECT_EQ(with({"--summary", "--format", "jsonl"}).out.substr(with({"--summary", "--format", "jsonl"}).out.find(",\"bonus\"")),
              ",\"bonus\":{\"amount\":3000000,\"months\":[6,12],\"rows\":20,\"first_row\":4,\"payment\":168738}}\n");
    const std::string summary = with({"--summary"}).out;
    // A bonus month's payment in the summary is 65,591 + 168,738 = 234,329, from the regular bonus
    // payment and not the first one, which was 168,071.
    for (const char* line : {"ボーナス返済分                 3,000,000\n", "ボーナス月                6 月・12 月\n",
                             "ボーナス月の加算額               168,738\n", "毎月の返済額                      65,591\n",
                             "ボーナス月の返済額               234,329\n"})
        EXPECT_NE(summary.find(line), std::string::npos) << line;
    EXPECT_EQ(with({"--yearly"}).status, 0);
    const fs::path file = dir_ / "bonus.txt";
    EXPECT_EQ(with({"-o", file.string()}).status, 0);
    EXPECT_EQ(ReadFile(file), with({"--cp932"}).out);

    // Refused before any row, with the calculation's exit status.
    const CliResult twice = with({"--interval", "twice-yearly"});
    // With twice-yearly payments there are no monthly ones for the bonus to be added to, so the
    // pair is refused with status 1 and no row.
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_EQ(twice.err, "hensai-cli: ボーナス併用払いは毎月返済でのみ指定できます.\n");
    EXPECT_EQ(with({"--prepay", "2006/8:1000000"}).err,
              "hensai-cli: ボーナス併用払いと繰上返済・金利変更は同時に指定できません.\n");
    EXPECT_EQ(Run({"--bonus", "abc:6"}).err, "hensai-cli: 'abc' は整数ではありません.\n");
}

// What can be judged from the options and the dates alone is refused before the header, in
// contrast to the failures that arise only when an event applies.
TEST_F(Cli, EventsAreCheckedBeforeAnyRow)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        // Compared only for status 1; for usage errors it is left empty.
        std::string err;
    };
    // A month without a payment, an amount below 1 and a text that is no number give status 1; a
    // value whose parts do not fit the pattern gives 2. In the last case 20,000,000 repaid in
    // 2005/9 ends the loan of 10,000,000, so the impossible rate of 2005/11 is never applied.
    const Case cases[] = {
        {{"--prepay", "2030/1:5"}, 1, "hensai-cli: 繰上返済 2030/1: この年月の返済はありません.\n"},
        {{"--prepay", "2006/8:0"}, 1, "hensai-cli: 繰上返済 2006/8 の金額 0 は 1 円以上ではありません.\n"},
        {{"--prepay", "2006/8:abc"}, 1, "hensai-cli: 繰上返済 2006/8 の金額 'abc' は整数ではありません.\n"},
        {{"--rate-change", "2006/8:x"}, 1, "hensai-cli: 金利変更 2006/8 の利率 'x' は浮動小数点数ではありません.\n"},
        {{"--prepay", "2006/8"}, 2, ""},
        {{"--rate-change", "2006:3"}, 2, ""},
        // The year and month as the window reads an integer; a part that is
        // no mode is a malformed value, not a bad amount.
        {{"--prepay", "2006/x:1000"}, 2, ""},
        {{"--prepay", "2006/8:1000:bogus"}, 2, ""},
        {{"--rate-change", "2007/1:3:reduce"}, 2, ""},
        {{"--prepay", " +2006/ 08:1000:reduce", "--summary"}, 0, ""},
        // A rate is stored when its change applies: one that never does is
        // no error, one beyond the double range fails where it applies.
        {{"--method", "level", "--payments", "5", "--prepay", "2005/9:20000000", "--rate-change", "2005/11:1e400"},
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, c.status);
        // Output and failure exclude each other: a refused run writes nothing, an accepted one
        // something.
        EXPECT_EQ(result.out.empty(), c.status != 0);
        if (c.status == 1) {
            EXPECT_EQ(result.err, c.err);
        }
    }
}

// 金利上昇: a path's changes are the rate changes typed by hand but for
// JSON's path and step; the stress table and the break-even rise in every
// format, their refusals before any row.
TEST_F(Cli, RisesInEveryFormat)
{
    // At 0.5 % the rate can fall to 0 with one step of -0.5, which the edge cases below make use
    // of.
    const std::vector<std::string> loan = LoanOf2026("30000000", "0.5", "420");
    // The path 2027/3:0.25:12:4 written out: four rises of 0.25, twelve months apart, from 0.5 to
    // 0.75, 1.00, 1.25 and 1.50.
    const auto typed = With(loan, {"--rate-change", "2027/3:0.75", "--rate-change", "2028/3:1.00", "--rate-change",
                                   "2029/3:1.25", "--rate-change", "2030/3:1.50"});
    for (const std::vector<std::string> format : {std::vector<std::string>{}, {"--format", "csv"}, {"--summary"}}) {
        SCOPED_TRACE(::testing::PrintToString(format));
        const CliResult path = Run(With(With(loan, {"--rate-path", "2027/3:0.25:12:4"}), format));
        EXPECT_EQ(path.status, 0) << path.err;
        EXPECT_EQ(path.out, Run(With(typed, format)).out);
    }
    const CliResult json = Run(With(loan, {"--rate-path", "2027/3:0.25:12:4", "--format", "jsonl"}));
    // Steps count from 0 and paths from 1, so the second rise, in 2028/3 after row 24, is step 1
    // of path 1.
    EXPECT_NE(json.out.find("{\"event\":\"rate_change\",\"after\":24,\"year\":2028,\"month\":3,\"rate\":\"1.00\","
                            "\"payment\":84397,\"last\":420,\"path\":1,\"step\":1}\n"),
              std::string::npos);
    const CliResult skipped = Run(With(loan, {"--prepay", "2027/3:99999999", "--rate-path", "2027/3:0.25:12:2",
                                              "--summary", "--format", "jsonl"}));
    // The prepayment ends the loan in the very month the path begins. Both rises are then listed
    // as skipped, each with its path and step, so they can be told from changes typed by hand.
    EXPECT_NE(skipped.out.find("\"skipped\":[{\"kind\":\"rate_change\",\"year\":2027,\"month\":3,\"path\":1,"
                               "\"step\":0},{\"kind\":\"rate_change\",\"year\":2028,\"month\":3,\"path\":1,\"step\":1}]"),
              std::string::npos)
        << skipped.out;

    const auto stress = With(loan, {"--stress", "2027/3:1,3", "--fixed", "1.9"});
    const CliResult table = Run(stress);
    EXPECT_EQ(table.status, 0) << table.err;
    // 2027/3 is payment 12 counted from 2026/4, and the rate shown is the one in force there.
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')), "金利上昇の比較 2027/3 (12 回目の後、適用金利 0.5 %)");
    // The last column is the increase over the run without a rise: 38,246,518 − 32,708,210 =
    // 5,538,308.
    EXPECT_NE(table.out.find("\n     1   1.5        91,449        91,625       420  2061/3  38,246,518   8,246,518"
                             "       5,538,308\n"),
              std::string::npos)
        << table.out;
    // The rise looked for is one whose total passes that of the fixed loan: at 1.480 it is
    // 41,100,211 against 41,097,595, and 0.5 + 1.480 gives the rate of 1.980.
    EXPECT_NE(table.out.find("\n固定 1.9 % (総返済額 41,097,595 円) が有利になるのは、2027/3 以降の金利が 1.480 % "
                             "上がったとき (1.980 %)\n  上昇後の総返済額 41,100,211 円\n"),
              std::string::npos);
    // A fixed rate that wins with no rise: what follows is the scenario's own total, not a rise's.
    const CliResult cheaper = Run(With(loan, {"--stress", "2027/3:1", "--fixed", "0.4"}));
    EXPECT_TRUE(cheaper.out.ends_with("\n固定 0.4 % (総返済額 32,154,274 円) は、金利が上がらなくても総返済額が"
                                      "変動のままを超えません\n  変動のままの総返済額 32,708,210 円\n"))
        << cheaper.out;
    // The same in JSON: a break-even of 0.000 with the scenario's own rate and total.
    EXPECT_TRUE(Run(With(loan, {"--stress", "2027/3:1", "--fixed", "0.4", "--format", "jsonl"}))
                    .out.ends_with("{\"fixed\":\"0.4\",\"fixed_total\":32154274,\"break_even\":\"0.000\","
                                   "\"break_even_rate\":\"0.500\",\"break_even_total\":32708210}\n"));
    // The search ends at a rise of 20 points, so a fixed loan at 30 % is reported as not worth it
    // within that range.
    EXPECT_TRUE(Run(With(loan, {"--stress", "2027/3:1", "--fixed", "30"})).out.ends_with("20 % 上がっても有利になりません\n"));
    const CliResult lines = Run(With(stress, {"--format", "jsonl"}));
    // The run without a rise comes first as stress 0, though only 1 and 3 were asked for, as the
    // others are measured against it. The break-even is the last line.
    EXPECT_EQ(lines.out,
              "{\"stress\":\"0\",\"rate\":\"0.5\",\"next_payment\":77875,\"largest_payment\":77935,\"rows\":420,"
              "\"last_year\":2061,\"last_month\":3,\"total_paid\":32708210,\"interest_paid\":2708210,\"rise\":0}\n"
              "{\"stress\":\"1\",\"rate\":\"1.5\",\"next_payment\":91449,\"largest_payment\":91625,\"rows\":420,"
              "\"last_year\":2061,\"last_month\":3,\"total_paid\":38246518,\"interest_paid\":8246518,\"rise\":5538308}\n"
              "{\"stress\":\"3\",\"rate\":\"3.5\",\"next_payment\":122555,\"largest_payment\":122555,\"rows\":420,"
              "\"last_year\":2061,\"last_month\":3,\"total_paid\":50937286,\"interest_paid\":20937286,"
              "\"rise\":18229076}\n"
              "{\"fixed\":\"1.9\",\"fixed_total\":41097595,\"break_even\":\"1.480\",\"break_even_rate\":\"1.980\","
              "\"break_even_total\":41100211}\n");
    const CliResult rules = Run(With(loan, {"--stress", "2027/3:3", "--five-year-rule", "--format", "jsonl"}));
    // Under this rule the payment is held back, so interest can go unpaid. These keys, from which
    // row, how much at most and the last payment, follow the usual ones.
    EXPECT_NE(rules.out.find("\"rise\":21811972,\"unpaid_from\":13,\"unpaid_max\":351888,\"last_payment\":153214}"),
              std::string::npos);
    const CliResult csv = Run(With(stress, {"--format", "csv", "--encoding", "utf-8"}));
    EXPECT_NE(csv.out.find("\r\n1,1.5,91449,91625,420,2061,3,38246518,8246518,5538308,\r\n"), std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find("\r\n1.9,41097595,1.480,1.980,41100211,\r\n"), std::string::npos);
    // Past the last payment a rise is skipped; a fall to 0 % fails on its own line.
    const CliResult edges = Run(With(loan, {"--stress", "2061/3:1", "--format", "jsonl"}));
    // 2061/3 is the last of the 420 payments, so there is no next payment and no largest one after
    // it.
    EXPECT_NE(edges.out.find("\"next_payment\":null,\"largest_payment\":null"), std::string::npos);
    EXPECT_TRUE(edges.out.ends_with("{\"stress\":\"1\",\"skipped\":true}\n"));
    const CliResult fall = Run(With(loan, {"--stress", "2027/3:-0.5", "--format", "jsonl"}));
    // One rise that cannot be worked out is written into its own line and does not fail the
    // command, so the other lines of the table stay usable.
    EXPECT_EQ(fall.status, 0);
    EXPECT_TRUE(fall.out.ends_with("{\"stress\":\"-0.5\",\"error\":\"金利上昇 2027/3: 0 による浮動小数点数除算\"}\n"));
    // When the scenario itself fails there is no total to rise from: the rises show none.
    const auto failing = With(loan, {"--rate-path", "2027/3:-0.25:12:2", "--stress", "2027/3:0.25"});
    // The path's two falls of 0.25 bring 0.5 to 0.25 and then to 0, where the level payment fails.
    // The stressed run ends well with a total of its own, but there is nothing to subtract from
    // it.
    EXPECT_TRUE(Run(With(failing, {"--format", "jsonl"}))
                    .out.ends_with("\"total_paid\":31484443,\"interest_paid\":1484443,\"rise\":null}\n"));
    EXPECT_TRUE(Run(failing).out.ends_with("  0.25  0.50        77,875        77,875       420  2061/3  31,484,443  "
                                           "1,484,443                \n"));
    EXPECT_TRUE(Run(With(failing, {"--format", "csv", "--encoding", "utf-8"}))
                    .out.ends_with("\r\n0.25,0.50,77875,77875,420,2061,3,31484443,1484443,,\r\n"));
    // A comma for the decimal separator parts the rises by semicolons.
    if (BuildLocale(dir_ / "locales", "de_DE", "UTF-8")) {
        // The loan already has --rate 0.5, which German would refuse; the 0,5 given later takes
        // its place. Where the locale cannot be built only this block is left out, and the
        // refusals after it still run.
        const CliResult comma = Run(With(loan, {"--rate", "0,5", "--stress", "2027/3:0,25;1", "--format", "jsonl"}),
                                    {{"LOCPATH", dir_ / "locales"}, {"LC_ALL", "de_DE.UTF-8"}});
        EXPECT_NE(comma.out.find("{\"stress\":\"0,25\",\"rate\":\"0,75\",\"next_payment\":81141,"),
                  std::string::npos)
            << comma.err;
        // In CSV a rate written with that comma is quoted, or its record would gain a field.
        const CliResult records =
            Run(With(loan, {"--rate", "0,5", "--stress", "2027/3:0,25;1", "--fixed", "1,9", "--format", "csv",
                            "--encoding", "utf-8"}),
                {{"LOCPATH", dir_ / "locales"}, {"LC_ALL", "de_DE.UTF-8"}});
        // 0.5 + 0.25 = 0.75, and 34,040,584 − 32,708,210 = 1,332,374. The amounts have no
        // separators in CSV, so only the rates need quotes.
        EXPECT_NE(records.out.find("\r\n\"0,25\",\"0,75\",81141,81141,420,2061,3,34040584,4040584,1332374,\r\n"),
                  std::string::npos)
            << records.out;
        EXPECT_NE(records.out.find("\r\n\"1,9\",41097595,1.480,\"1,980\",41100211,\r\n"), std::string::npos)
            << records.out;
        // The text's sentence writes the rise as it writes the rates, with the comma.
        const CliResult sentence = Run(With(loan, {"--rate", "0,5", "--stress", "2027/3:1", "--fixed", "1,9"}),
                                       {{"LOCPATH", dir_ / "locales"}, {"LC_ALL", "de_DE.UTF-8"}});
        // The comma parts the decimals and the full stop groups the thousands, both within one
        // sentence.
        EXPECT_NE(sentence.out.find("以降の金利が 1,480 % 上がったとき (1,980 %)\n  上昇後の総返済額 41.100.211 円\n"),
                  std::string::npos)
            << sentence.out;
    }

    const Refusal refusals[] = {
        {{"--rate-path", "2027/3:0:12:4"}, "hensai-cli: 金利上昇 2027/3 の上昇幅が 0 です.\n", 1},
        {{"--rate-path", "2020/3:0.25:12:4"}, "hensai-cli: 金利上昇 2020/3: この年月の返済はありません.\n", 1},
        {{"--stress", "2020/3"}, "hensai-cli: 金利上昇の比較 2020/3: この年月の返済はありません.\n", 1},
        {{"--stress", "2027/3:1,y"}, "hensai-cli: 金利上昇の比較 2027/3 の上昇幅 'y' は浮動小数点数ではありません.\n", 1},
        {{"--stress", "2027/3", "--fixed", "z"}, "hensai-cli: 固定金利 'z' は浮動小数点数ではありません.\n", 1},
    };
    // These fail while the options and dates are checked, before the table's first line.
    ExpectRefused(loan, refusals);
}

}  // namespace

// The fee, the guarantee and the birth month change no more than the summary and the yearly table,
// except for costs added to the loan, which change the loan itself.
TEST_F(Cli, CostsAndAgesInEveryFormat)
{
    const std::vector<std::string> loan = LoanOf2026("30000000", "0.8", "420");
    const auto with = [&](std::vector<std::string> more) { return With(loan, more); };
    // Adds the options for a JSON summary and checks the status on the way, so the calls below
    // need only look for their part of the text.
    const auto jsonl = [&](std::vector<std::string> more) {
        more.insert(more.end(), {"--summary", "--format", "jsonl"});
        const CliResult result = Run(with(more));
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    // Prints the whole output when the part is missing, as the position alone would say nothing.
    const auto contains = [](const std::string& text, const std::string& part) {
        EXPECT_NE(text.find(part), std::string::npos) << text;
    };
    // Born in 1991/7, the borrower is 34 in 2026/3 and 69 at the last payment in 2061/3. Without
    // any costs the effective rate equals the loan's own 0.8 %.
    contains(jsonl({"--effective-rate", "--birth", "1991/7"}),
             R"(,"costs":{"fee":0,"guarantee":0,"other":0,"cash":0,"loan":0,"whole_cost":34406488,)"
             R"("effective_rate":"0.800"},"age":{"at_borrowing":34,"at_first":34,"at_last":69,"over_80":false,)"
             R"("balance_at_60":9217144,"balance_at_65":4580143}})");
    // 2.2 % of 30,000,000 is 660,000. Paid in cash it adds to the total: 34,406,488 + 660,000 =
    // 35,066,488, and the rate rises from 0.800 to 0.934.
    contains(jsonl({"--fee", "2.2%"}), R"("costs":{"fee":660000,"guarantee":0,"other":0,"cash":660000,"loan":0,)"
                                       R"("whole_cost":35066488,"effective_rate":"0.934"}})");
    contains(jsonl({"--fee", "2.2%:loan"}), R"({"rows":420,"last_year":2061,"last_month":3,"total_paid":35163454,)");
    // Added to the loan, the fee bears interest over the whole term. The whole cost of 35,163,454
    // is then just the total paid, as no cash is due besides it.
    contains(jsonl({"--fee", "2.2%:loan"}), R"("costs":{"fee":660000,"guarantee":0,"other":0,"cash":0,"loan":660000,)"
                                            R"("whole_cost":35163454,"effective_rate":"0.931"}})");
    // 34,406,488 + 618,420 = 35,024,908.
    contains(jsonl({"--guarantee", "618420:cash"}), R"("whole_cost":35024908,"effective_rate":"0.925"})");
    // A refinance's cash costs are paid too.
    contains(jsonl({"--refinance", "2033/3:0.5::720000", "--effective-rate"}), R"("whole_cost":34025320,"effective_rate":"0.749"})");
    // No rate, and why; no age at a last row without rows.
    contains(jsonl({"--fee", "30000000"}), R"("effective_rate":null,"effective_none":"costs"})");
    // The first payment lies before the borrowing. In the call above it the costs are as large as
    // the loan, so nothing would be left to pay out.
    contains(jsonl({"--first-year", "2025", "--effective-rate"}), R"("effective_rate":null,"effective_none":"tau"})");
    contains(jsonl({"--payments", "20000", "--effective-rate"}), R"("effective_rate":null,"effective_none":"long"})");
    contains(jsonl({"--method", "equal", "--rate", "-1", "--effective-rate"}),
             R"("effective_rate":null,"effective_none":"below"})");
    // 30 % is over the upper end of 24 % a year that the text summary names for this reason
    // further down.
    contains(jsonl({"--rate", "30", "--effective-rate"}), R"("effective_rate":null,"effective_none":"above"})");
    // With no rows there is no first or last payment to give an age for; the age at the borrowing,
    // 66, needs none.
    contains(jsonl({"--payments", "-1", "--birth", "1960/1"}),
             R"("age":{"at_borrowing":66,"at_first":null,"at_last":null,"over_80":false,)"
             R"("balance_at_60":null,"balance_at_65":null}})");

    // Costs added to the loan: every format's rows are the larger loan's.
    for (const std::vector<std::string>& format : {std::vector<std::string>{}, {"--format", "csv"},
                                                  {"--format", "jsonl"}, {"--yearly"}}) {
        SCOPED_TRACE(::testing::PrintToString(format));
        std::vector<std::string> larger = with(format);
        // Element 3 is the principal in the list made by LoanOf2026: 30,000,000 and the fee of
        // 660,000.
        larger[3] = "30660000";
        // The borrower is charged as for the larger loan, so no format may show a trace of the fee
        // in its rows.
        EXPECT_EQ(Run(With(with({"--fee", "2.2%:loan"}), format)).out, Run(larger).out);
    }

    const std::string text = Run(with({"--fee", "2.2%:loan", "--guarantee", "618420", "--birth", "1981/3",
                                       "--summary"}))
                                 .out;
    // Fee and guarantee are kept apart by how they are paid: 660,000 raises the loan to
    // 30,660,000, and 618,420 in cash goes on top of its payments, 35,163,454 + 618,420 =
    // 35,781,874. Born in 1981/3, the borrower turns 80 in the month of the last payment, which is
    // enough for the warning.
    contains(text, "諸費用:\n"
                   "  事務手数料 (2.2%, 借入に加算)          660,000\n"
                   "  保証料 (現金)                  618,420\n"
                   "  諸費用 (現金)                  618,420\n"
                   "  諸費用 (借入に加算)            660,000\n"
                   "  諸費用加算後の借入金額       30,660,000\n"
                   "  総支払額                    35,781,874\n"
                   "  実質金利                       1.057 %\n"
                   "年齢:\n"
                   "  借入時の年齢                    45 歳\n"
                   "  初回返済時の年齢                45 歳\n"
                   "  完済時年齢                      80 歳\n"
                   "  注意: 完済時年齢が 80 歳以上です\n"
                   "  60 歳 (2041/3) の残高       18,633,480\n"
                   "  65 歳 (2046/3) の残高       14,270,360\n");
    contains(Run(with({"--effective-rate", "--rate", "30", "--summary"})).out,
             "  実質金利              なし (年 24 % を超える)\n");

    // The yearly table's age in December, in each format.
    contains(Run(with({"--birth", "1991/7", "--yearly"})).out,
             "    年      返済額        利息        元金    繰上返済    年末残高  年齢\n"
             "  2026     738,304     179,548     558,756           0  29,441,244    35\n");
    // The age is that reached by December: 2026 − 1991 = 35, though the borrower is 34 when the
    // loan begins.
    contains(hensai::Cp932ToUtf8(Run(with({"--birth", "1991/7", "--yearly", "--format", "csv"})).out),
             "年,返済額,利息,元金,繰上返済,年末残高,年齢\r\n2026,738304,179548,558756,0,29441244,35\r\n");
    contains(Run(with({"--birth", "1991/7", "--yearly", "--format", "jsonl"})).out,
             R"({"year":2061,"paid":245640,"interest":326,"principal":245314,"prepaid":0,"balance":0,"age":70})");

    // Refusals: malformed values are usage errors, refused figures errors.
    const Refusal refusals[] = {
        {{"--fee", "2.2%:card"}, "hensai-cli: --fee takes YEN|PERCENT%[:cash|loan], not '2.2%:card'" + kUsage, 2},
        {{"--guarantee", ":loan"}, "hensai-cli: --guarantee takes YEN[:cash|loan], not ':loan'" + kUsage, 2},
        {{"--birth", "1991-7", "--summary"}, "hensai-cli: --birth takes Y/M, not '1991-7'" + kUsage, 2},
        {{"--effective-rate"}, "hensai-cli: --effective-rate goes with --summary" + kUsage, 2},
        {{"--effective-rate", "--yearly"}, "hensai-cli: --effective-rate goes with --summary" + kUsage, 2},
        {{"--birth", "1991/7"}, "hensai-cli: --birth goes with --summary or --yearly" + kUsage, 2},
        {{"--fee", "-1", "--summary"}, "hensai-cli: 事務手数料 -1 は 0 以上ではありません.\n", 1},
        {{"--fee", "2.2345%"}, "hensai-cli: 事務手数料 '2.2345%' は小数第 3 位までの百分率ではありません.\n", 1},
        {{"--other-costs", "2147483647:loan"}, "hensai-cli: 諸費用を加算した借入金額: 整数のオーバーフロー.\n", 1},
        {{"--birth", "1991/13", "--summary"}, "hensai-cli: 生月 13 は 1 から 12 の月ではありません.\n", 1},
        {{"--birth", "2026/4", "--yearly"}, "hensai-cli: 生年月 2026/4 は借入日の 2026/3 より後です.\n", 1},
        {{"--fee", "2.2%", "--solve", "principal", "--budget", "100000"},
         "hensai-cli: 借入可能額と返済回数は諸費用なしでのみ求められます.\n", 1},
    };
    // The sum of loan and costs has to fit an integer, a percentage takes three decimals at most,
    // and a birth month may not lie after the borrowing.
    ExpectRefused(loan, refusals);
}
