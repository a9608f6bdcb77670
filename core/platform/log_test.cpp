#include "core/platform/log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace QL50;

namespace {

namespace fs = std::filesystem;

constexpr char kBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
// "Fri Dec 11 16:40:27 2026: "
constexpr size_t kPrefixLength = 26;

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ql_log_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // Lines that other cases in this program logged before any path
        // would otherwise be held for the first log and open this case's.
        SetLogPath(nullptr);
    }
    void TearDown() override
    {
        SetLogPath(nullptr);
        fs::remove_all(m_dir);
    }

    std::string Dir() const { return m_dir.string(); }
    fs::path LogFile() const { return m_dir / "logfile.txt"; }

    std::string ReadLog() const
    {
        std::ifstream in(LogFile(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    fs::path m_dir;
};

// Lines of exactly 100 bytes with the prefix, numbered so that every line in
// the file can be told apart.
std::string NumberedText(int n)
{
    std::string text = "line " + std::to_string(n) + " ";
    text.resize(100 - kPrefixLength - 1, 'x');
    return text;
}

// The number of the 100-byte line at offset `at`, or -1 when the bytes there
// are not one whole line.
int LineNumberAt(const std::string& log, size_t at)
{
    if (at + 100 > log.size() || log.compare(at + 24, 2, ": ") != 0 || log[at + 99] != '\n') {
        return -1;
    }
    int n = std::atoi(log.c_str() + at + kPrefixLength + 5);
    return log.compare(at + kPrefixLength, 100 - kPrefixLength - 1, NumberedText(n)) == 0 ? n : -1;
}

TEST_F(LogTest, LineIsLocalCtimeStampColonTextNewline)
{
    SetLogPath(Dir().c_str());
    EXPECT_EQ(GetLogPath(), str((Dir() + "/logfile.txt").c_str()));
    time_t before = time(nullptr);
    LogLine("hello world");
    time_t after = time(nullptr);

    std::string log = ReadLog();
    ASSERT_EQ(log.size(), kPrefixLength + 12);
    EXPECT_EQ(log.substr(kPrefixLength), "hello world\n");
    std::string stamp = log.substr(0, kPrefixLength);
    char expected[2][64];
    ctime_r(&before, expected[0]);
    ctime_r(&after, expected[1]);
    std::string withNewline = stamp.substr(0, 24) + "\n";
    EXPECT_TRUE(withNewline == expected[0] || withNewline == expected[1]) << stamp;
    EXPECT_EQ(stamp.substr(24), ": ");
}

TEST_F(LogTest, LinesAreAppendedInOrder)
{
    SetLogPath(Dir().c_str());
    LogLine("first");
    LogLine("");
    LogLine("third");
    std::string log = ReadLog();
    ASSERT_EQ(log.size(), 3 * kPrefixLength + 6 + 1 + 6);
    EXPECT_EQ(log.substr(kPrefixLength, 6), "first\n");
    EXPECT_EQ(log.substr(2 * kPrefixLength + 6, 1), "\n");
    EXPECT_EQ(log.substr(3 * kPrefixLength + 7), "third\n");
}

TEST_F(LogTest, NothingIsWrittenWithoutAPathOrAfterANullPath)
{
    SetLogPath(nullptr);
    EXPECT_TRUE(GetLogPath().IsEmpty());
    LogLine("lost");

    SetLogPath(Dir().c_str());
    LogLine("kept");
    SetLogPath(nullptr);
    EXPECT_TRUE(GetLogPath().IsEmpty());
    LogLine("lost too");
    EXPECT_EQ(ReadLog().substr(kPrefixLength), "kept\n");
}

// A second run in one process: the first run's folder is gone, and the lines
// before the second run's log starts open that log, as a first run's do.
TEST_F(LogTest, ARestartedLogHoldsItsFirstLinesForTheNextLog)
{
    const std::string first = Dir() + "/first";
    SetLogPath(first.c_str());
    LogLine("first run");
    fs::remove_all(first);

    RestartLog();
    EXPECT_TRUE(GetLogPath().IsEmpty());
    ::testing::internal::CaptureStderr();
    LogLine("before the second run's log");
    const std::string second = Dir() + "/second";
    SetLogPath(second.c_str());
    LogLine("second run");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing is said of the first run's folder";
    EXPECT_FALSE(fs::exists(first));
    std::ifstream in(second + "/logfile.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(kPrefixLength));
    EXPECT_EQ(lines, (std::vector<std::string>{"before the second run's log", "second run"}));
}

TEST_F(LogTest, SettingThePathAgainStartsANewLogAndKeepsTheLastOneBesideIt)
{
    const fs::path previous = fs::path(Dir()) / "logfile.previous.txt";
    auto readPrevious = [&] {
        std::ifstream in(previous, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    SetLogPath(Dir().c_str());
    EXPECT_FALSE(fs::exists(previous)) << "no run before the first";
    LogLine("previous run, which is quite a bit longer than the next");
    SetLogPath(Dir().c_str());
    EXPECT_FALSE(fs::exists(LogFile()));
    LogLine("this run");
    EXPECT_EQ(ReadLog().substr(kPrefixLength), "this run\n");
    EXPECT_EQ(readPrevious().substr(kPrefixLength),
              "previous run, which is quite a bit longer than the next\n");

    SetLogPath(Dir().c_str());
    EXPECT_EQ(readPrevious().substr(kPrefixLength), "this run\n") << "only the one run before is kept";
}

TEST_F(LogTest, MemoryReportLeavesThePathAndCreatesNoFolder)
{
    SetLogPath(Dir().c_str());
    LogLine("before");
    SetLogPath("__MEMORYMAX__=256");
    EXPECT_FALSE(fs::exists("__MEMORYMAX__=256"));
    EXPECT_EQ(GetLogPath(), str((Dir() + "/logfile.txt").c_str()));
    LogLine("after");
    std::string log = ReadLog();
    EXPECT_EQ(log.substr(kPrefixLength, 7), "before\n");
    EXPECT_EQ(log.substr(2 * kPrefixLength + 7), "after\n");
}

TEST_F(LogTest, MissingFolderIsCreatedOneLevelDeep)
{
    std::string folder = Dir() + "/logs";
    SetLogPath(folder.c_str());
    EXPECT_TRUE(fs::is_directory(folder));
    LogLine("in a new folder");
    EXPECT_TRUE(fs::exists(folder + "/logfile.txt"));

    // Two missing levels are not created (the lines go to standard error).
    std::string deep = Dir() + "/a/b";
    SetLogPath(deep.c_str());
    EXPECT_FALSE(fs::exists(Dir() + "/a"));
    LogLine("lost");
    EXPECT_EQ(GetLogPath(), str((deep + "/logfile.txt").c_str()));
}

// A log folder that takes no file (here a file stands where it should be,
// which stops root as well as anyone): every line goes to standard error,
// after one line that says where the log should have been and why not.
TEST_F(LogTest, ALogThatCannotBeWrittenGoesToStandardErrorAndSaysSo)
{
    const std::string blocked = Dir() + "/not_a_folder";
    std::ofstream(blocked) << "a file";
    ::testing::internal::CaptureStderr();
    SetLogPath(blocked.c_str());
    LogLine("first");
    LogLine("second");
    const std::string out = ::testing::internal::GetCapturedStderr();
    const std::string note = "The log file " + blocked +
                             "/logfile.txt cannot be written (Not a directory): the log goes to "
                             "standard error instead.\n";
    ASSERT_EQ(out.find(note), 0u) << out;
    std::vector<std::string> lines;
    std::istringstream rest(out.substr(note.size()));
    for (std::string line; std::getline(rest, line);)
        lines.push_back(line.substr(kPrefixLength));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"})) << "said once, every line kept";

    // The folder made after all: the log takes the next line.
    fs::remove(blocked);
    fs::create_directory(blocked);
    ::testing::internal::CaptureStderr();
    LogLine("third");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::ifstream in(blocked + "/logfile.txt");
    std::string third;
    std::getline(in, third);
    EXPECT_EQ(third.substr(kPrefixLength), "third");

    // A new log that can be written is written as ever.
    ::testing::internal::CaptureStderr();
    SetLogPath(Dir().c_str());
    LogLine("in the file");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadLog().substr(kPrefixLength), "in the file\n");
}

TEST_F(LogTest, FileWrapsAfter100KBehindABannerAndKeepsTheStartOfTheRun)
{
    SetLogPath(Dir().c_str());
    for (int i = 0; i < 3000; ++i) {
        LogLine(NumberedText(i).c_str());
    }
    std::string log = ReadLog();

    // Lines 0-1024 fill the file to 102,500 bytes: line 1024 starts exactly at
    // the threshold, which is still written in place. Every later pass starts
    // at 51,200 with the 62-byte banner and holds 512 lines (1025-1536,
    // 1537-2048, 2049-2560, 2561-3072), the last one ending at 102,462. The
    // run stops after 439 lines of the fourth pass, in the middle of the
    // third pass's lines.
    constexpr size_t kRestart = 51200;
    constexpr size_t kBannerLength = sizeof(kBanner) - 1;
    constexpr size_t kPassStart = kRestart + kBannerLength;
    constexpr size_t kWritePosition = kPassStart + 439 * 100;
    ASSERT_EQ(kBannerLength, 62u);
    ASSERT_EQ(log.size(), 102500u);

    for (size_t i = 0; i < 512; ++i) {
        ASSERT_EQ(LineNumberAt(log, i * 100), int(i)) << "at " << i * 100;
    }
    EXPECT_EQ(log.substr(kRestart, kBannerLength), kBanner);
    for (size_t i = 0; i < 439; ++i) {
        ASSERT_EQ(LineNumberAt(log, kPassStart + i * 100), int(2561 + i)) << "at " << kPassStart + i * 100;
    }
    // Behind the write position, the older lines of the previous pass...
    for (size_t at = kWritePosition, n = 2049 + 439; n <= 2560; at += 100, ++n) {
        ASSERT_EQ(LineNumberAt(log, at), int(n)) << "at " << at;
    }
    // ...and the tail of line 1024, the last one of the first pass.
    EXPECT_EQ(log.substr(102462), NumberedText(1024).substr(100 - kPrefixLength - 1 - 37) + "\n");

    // The next line goes to the write position.
    LogLine(NumberedText(3000).c_str());
    EXPECT_EQ(LineNumberAt(ReadLog(), kWritePosition), 3000);
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole)
{
    SetLogPath(Dir().c_str());
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i) {
                LogLine(NumberedText(t * 1000 + i).c_str());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::string log = ReadLog();
    ASSERT_EQ(log.size(), size_t(kThreads * kLinesEach * 100));
    std::vector<int> next(kThreads, 0);
    for (size_t at = 0; at < log.size(); at += 100) {
        int n = LineNumberAt(log, at);
        ASSERT_GE(n, 0) << "at " << at;
        // Each thread's own lines keep their order.
        ASSERT_EQ(n % 1000, next[n / 1000]++);
    }
}

// Two copies of the program on one data folder (one installed elsewhere runs
// beside the first) each write a log of their own, at the same time: no
// line of either is written over, and the first copy's log is not moved
// aside by the second's start.
TEST_F(LogTest, TwoProcessesOnOneFolderNeverWriteOverEachOthersLines)
{
    constexpr int kLinesEach = 300;
    SetLogPath(Dir().c_str());
    LogLine(NumberedText(0).c_str());
    int started[2];
    int go[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child starts its own log, as a second program would.
        RestartLog();
        SetLogPath(Dir().c_str());
        LogLine(NumberedText(1000).c_str());
        (void)!write(started[1], "s", 1);
        char ignored;
        (void)!read(go[0], &ignored, 1);
        for (int i = 1; i < kLinesEach; ++i)
            LogLine(NumberedText(1000 + i).c_str());
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(started[0], &signal, 1), 1);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    for (int i = 1; i < kLinesEach; ++i)
        LogLine(NumberedText(i).c_str());
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {started[0], started[1], go[0], go[1]})
        close(fd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_FALSE(fs::exists(fs::path(Dir()) / "logfile.previous.txt"));
    const auto readLines = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string log = bytes.str();
        std::vector<int> numbers;
        for (size_t at = 0; at < log.size(); at += 100)
            numbers.push_back(LineNumberAt(log, at));
        return numbers;
    };
    std::vector<int> first;
    std::vector<int> second;
    for (int i = 0; i < kLinesEach; ++i) {
        first.push_back(i);
        second.push_back(1000 + i);
    }
    EXPECT_EQ(readLines(LogFile()), first);
    EXPECT_EQ(readLines(fs::path(Dir()) / "logfile2.txt"), second);
}

TEST_F(LogTest, DeviceErrorsCarryTheirTextCodeFileAndLine)
{
    SetLogPath(Dir().c_str());
    LogDeviceError("device lost", 0x88760868u, "renderer.cpp", 42);
    LogDeviceError("out of memory", 0x8007000Eu, "texture.cpp", 7);
    std::string log = ReadLog();
    std::string first = "DX Error: device lost (0x88760868), File renderer.cpp, Line 42\n";
    EXPECT_EQ(log.substr(kPrefixLength, first.size()), first);
    EXPECT_EQ(log.substr(2 * kPrefixLength + first.size()),
              "DX Error: out of memory (0x8007000e), File texture.cpp, Line 7\n");
}

} // namespace
