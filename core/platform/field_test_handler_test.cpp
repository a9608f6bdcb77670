/*
 * Tests the metrics recorder from outside: keys are set on the global game state, and the file the
 * recorder leaves in a temporary folder is read back. Time comes from a variable the tests move by
 * hand, which makes play seconds and timers exact. A run begins with StartRun and ends with
 * EndRun, whose deletion of the game state triggers the closing records; a second run in the same
 * folder shows what was kept on disk.
 */
#include "core/platform/field_test_handler.h"

#include "core/platform/game_state.h"
#include "core/platform/hardware_profile.h"
#include "core/platform/platform_data.h"
#include "core/platform/settings.h"
#include "core/platform/temp_folder_for_tests.h"
#include "core/platform/timer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QL50 {
namespace {

constexpr uint32_t kMinute = 60000;

// The platform time in milliseconds that FakeTime reports; tests assign it directly, and may set
// it back to 0 to start a new run.
uint32_t g_now = 0;

unsigned FakeTime()
{
    return g_now;
}

// Told after the recorder, to see what it lets through.
class Listener : public TGameStateHandler
{
public:
    explicit Listener(std::vector<std::string>* heard) : m_heard(heard) {}
    // Returning false leaves the event unclaimed, so listening does not change how the key is
    // handled.
    bool HandleEvent(const char* key, const char*) override
    {
        m_heard->push_back(key);
        return false;
    }

private:
    std::vector<std::string>* m_heard;
};

class MetricsRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 0;
        SetPlatformTimerSource(&FakeTime);
        SetPlatformStartTime(0);
        ClearSettings();
    }
    // The game state goes first, because deleting it destroys the recorder, which still reads the
    // settings and the clock to write its last records.
    void TearDown() override
    {
        TGameState::DeleteInstance();
        SetSettingsHook(nullptr);
        ForgetHardwareProfile();
        ClearSettings();
        SetPlatformTimerSource(nullptr);
    }

    // A run of the game: the recorder is made and told its folder.
    void StartRun()
    {
        // The recorder is handed over to the game state and dies with it in EndRun, so the test
        // keeps no pointer.
        TGameState::AddHandler(new TFieldTestHandler());
        Set("userdatadir", m_folder.Path().c_str());
    }
    static void EndRun() { TGameState::DeleteInstance(); }
    static void Set(const char* key, const char* value) { TGameState::GetInstance()->SetState(key, value); }
    // Sends a whole block as the game would: the begin key with the block's name, then its lines
    // in order, then "end-block".
    static void Block(const char* begin, const char* name,
                      std::vector<std::pair<const char*, const char*>> lines)
    {
        Set(begin, name);
        for (const auto& line : lines)
            Set(line.first, line.second);
        Set("end-block", "");
    }

    std::string MetricsText() const
    {
        // Opened as binary so that the CR LF endings arrive unchanged for the checks.
        std::ifstream file(m_folder.Path() + "/metrics.txt", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The records with their date and time left out: "name,<play s>,values".
    std::vector<std::string> Records() const
    {
        std::vector<std::string> records;
        std::stringstream text(MetricsText());
        for (std::string line; std::getline(text, line);) {
            // getline removes the LF but leaves the CR, which must therefore be the last
            // character.
            EXPECT_FALSE(line.empty() || line.back() != '\r') << "no CR LF: " << line;
            line.pop_back();
            const size_t name = line.find(',');
            EXPECT_TRUE(name != std::string::npos && IsDateAndTime(line.substr(name + 1, 20))) << line;
            // The date and time with their commas take 20 characters after the name's comma.
            // Resuming at name + 20 lands on the last of those commas, so a "Level" record at 7
            // seconds becomes "Level,7" and its values follow.
            records.push_back(line.substr(0, name) + line.substr(name + 20));
        }
        return records;
    }

    // "DD.MM.YYYY,hh:mm:ss,"
    static bool IsDateAndTime(const std::string& text)
    {
        // A 0 in the shape stands for any digit, and the other characters must match exactly.
        // Ranges are not checked, so a month of 99 would pass.
        const std::string shape = "00.00.0000,00:00:00,";
        if (text.size() != shape.size())
            return false;
        for (size_t i = 0; i < shape.size(); ++i) {
            const bool digit = text[i] >= '0' && text[i] <= '9';
            if (shape[i] == '0' ? !digit : text[i] != shape[i])
                return false;
        }
        return true;
    }

    TTempFolder m_folder;
};

TEST_F(MetricsRecorderTest, AStatusBlockIsWrittenAtItsEndLine)
{
    StartRun();
    Set("score", "42");
    g_now = 7500;

    // The three lines cover a literal, a state that is set and one that is not; the last must give
    // an empty quoted value and keep its column.
    Block("begin-status", "Level", {{"add-value", "x"}, {"add-state", "score"}, {"add-state", "unknown"}});

    const std::string text = MetricsText();
    ASSERT_GT(text.size(), 26u) << text;
    EXPECT_EQ(text.substr(0, 6), "Level,");
    EXPECT_TRUE(IsDateAndTime(text.substr(6, 20))) << text;
    // The offset 26 is 6 characters of "Level," plus 20 of date and time. The play time of 7500 ms
    // is cut to 7.
    EXPECT_EQ(text.substr(26), "7,\"x\",42,\"\"\r\n");
}

// The cases pin down that the first character alone decides for values without a comma: 12abc
// stays bare, while -1 is quoted for its minus sign. Inner quotes are doubled before the outer
// pair is added.
TEST_F(MetricsRecorderTest, ValuesAreQuotedWhereNeeded)
{
    const struct
    {
        const char* value;
        const char* written;
    } cases[] = {
        {"42", "42"},
        {"12abc", "12abc"},
        {"1,5", "\"1,5\""},
        {"-1", "\"-1\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"5\"", "\"\"\"5\"\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetricsCsvValue(c.value), str(c.written)) << c.value;
}

// While a block is open the recorder claims every key, even "level", which is an ordinary one
// elsewhere. The listener must hear just the two keys sent after the block's end.
TEST_F(MetricsRecorderTest, BlockLinesNeverReachLaterHandlers)
{
    std::vector<std::string> heard;
    StartRun();
    TGameState::AddHandler(new Listener(&heard));

    Block("begin-status", "S", {{"add-value", "v"}, {"level", "2"}});
    Set("level", "3");
    Set("add-state", "level"); // outside a block: an ordinary key

    EXPECT_EQ(heard, (std::vector<std::string>{"level", "add-state"}));
    EXPECT_EQ(Records(), (std::vector<std::string>{"S,0,\"v\""}));
}

// Follows one timer through its life. It runs from 0 to 2500 ms, so A shows 2; it goes on from
// 9000 to 11500, adding 2500, so B shows 5; a restart at 11500 drops that sum, so C shows 1 at
// 12500. A timer that was never started counts as 0.
TEST_F(MetricsRecorderTest, TimersRunStopAndRestart)
{
    StartRun();
    Set("hint", "1"); // started at platform time 0
    g_now = 2500;
    Set("hint", "0");
    g_now = 9000;
    Block("begin-status", "A", {{"add-timer", "hint"}, {"add-timer", "never"}});
    // The state holds the milliseconds padded with spaces on the left to 12 characters.
    EXPECT_EQ(TGameState::GetInstance()->GetState("elapsed-time-hint"), str("        2500"));

    Set("hint", "on");
    g_now = 10000;
    Set("hint", "again"); // already running: nothing changes
    g_now = 11500;
    Block("begin-status", "B", {{"add-timer", "hint"}});
    Set("hint", "restart");
    g_now = 12500;
    Block("begin-status", "C", {{"add-timer", "hint"}});
    // Setting the elapsed time directly replaces the sum and leaves the timer stopped: at 99000 ms
    // block D still shows 61.
    Set("elapsed-time-hint", "61000");
    g_now = 99000;
    Block("begin-status", "D", {{"add-timer", "hint"}});

    EXPECT_EQ(Records(), (std::vector<std::string>{"A,9,2,0", "B,11,5", "C,12,1", "D,99,61"}));
}

// Session blocks are held back until the run ends. The second "Zeta" adds its value to the first
// instead of making another record, and Alpha reports the level as it is at shutdown, 7, although
// it was set after the block.
TEST_F(MetricsRecorderTest, SessionBlocksAreWrittenAtShutdownInNameOrder)
{
    StartRun();
    Block("begin-session", "Zeta", {{"add-value", "z"}});
    Block("begin-session", "Alpha", {{"add-state", "level"}});
    Block("begin-session", "Zeta", {{"add-value", "more"}});
    Set("level", "7");
    EXPECT_TRUE(Records().empty());

    EndRun();

    const std::vector<std::string> records = Records();
    // At least two, since records describing the computer may follow the session blocks.
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0], "Alpha,0,7");
    EXPECT_EQ(records[1], "Zeta,0,\"z\",\"more\"");
}

// The 30 minutes are counted over the play time of several runs in one folder: 20 in the first and
// 10 in the second. Each run defines the block anew, and the third must not write it again
// although it lasts an hour.
TEST_F(MetricsRecorderTest, AnElapsedBlockIsWrittenOnceAcrossRuns)
{
    auto defineHalfHour = [this] { Block("begin-elapsed-30", "HalfHour", {{"add-state", "level"}}); };

    StartRun();
    defineHalfHour();
    Set("level", "1");
    g_now = 20 * kMinute;
    Set("level", "2");
    EndRun();
    EXPECT_TRUE(Records().empty());

    g_now = 0;
    SetPlatformStartTime(0);
    StartRun();
    defineHalfHour();
    // One millisecond short of 30 minutes in total, so nothing may be written yet.
    g_now = 10 * kMinute - 1;
    Set("level", "3");
    EXPECT_TRUE(Records().empty());
    g_now = 10 * kMinute;
    Set("level", "4"); // due at this call, before the value is stored
    // 30 minutes are 1800 seconds, and the level is still 3 because the due check comes before the
    // new value is stored.
    EXPECT_EQ(Records(), (std::vector<std::string>{"HalfHour,1800,3"}));
    Set("level", "5");
    EndRun();

    g_now = 0;
    StartRun();
    defineHalfHour();
    g_now = 60 * kMinute;
    Set("level", "6");
    EndRun();
    EXPECT_EQ(Records().size(), 1u);
}

// The block is overdue at 31 minutes, or 1860 seconds, when it is defined. It must not be written
// by its own lines before both values are in.
TEST_F(MetricsRecorderTest, AnElapsedBlockAlreadyDueWaitsForItsValues)
{
    StartRun();
    g_now = 31 * kMinute;
    Block("begin-elapsed-30", "Late", {{"add-value", "a"}, {"add-value", "b"}});
    Set("level", "1");

    EXPECT_EQ(Records(), (std::vector<std::string>{"Late,1860,\"a\",\"b\""}));
}

// Missing minutes and minutes that are not a number each give one error record naming the key. The
// lines of the bad block are still swallowed, so the listener hears nothing, not even "level".
TEST_F(MetricsRecorderTest, AnElapsedBlockWithoutMinutesIsAnErrorAndSkipped)
{
    std::vector<std::string> heard;
    StartRun();
    TGameState::AddHandler(new Listener(&heard));

    Block("begin-elapsed", "Bad", {{"add-value", "x"}, {"level", "1"}});
    Block("begin-elapsed-zz", "Bad", {});

    EXPECT_EQ(Records(), (std::vector<std::string>{
                             "TFieldTestHandlerError,0,\"Incorrect time value in: begin-elapsed\"",
                             "TFieldTestHandlerError,0,\"Incorrect time value in: begin-elapsed-zz\"",
                         }));
    EXPECT_TRUE(heard.empty());
}

TEST_F(MetricsRecorderTest, ThePlayTimeIsKeptInTheTimeFile)
{
    // The file holds the milliseconds as four bytes, lowest first: 0x2710 is 10,000. The explicit
    // length keeps the zero bytes, at which a plain C string would stop.
    m_folder.Write("time.dat", std::string("\x10\x27\x00\x00", 4)); // 10,000 ms
    StartRun();
    g_now = 5000;
    Block("begin-status", "Now", {});
    EndRun();

    std::ifstream file(m_folder.Path() + "/time.dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The 5000 ms of this run are added to the stored 10,000, and 15,000 is 0x3a98.
    EXPECT_EQ(bytes, std::string("\x98\x3a\x00\x00", 4)); // 15,000 ms
    EXPECT_EQ(Records()[0], "Now,15");
}

TEST_F(MetricsRecorderTest, TheComputerIsDescribedAtTheEnd)
{
    // The hook must be in place before the run starts, since it is what answers the recorder's
    // requests for the computer's specs.
    SetSettingsHook(&OnPlatformSettingChanged);
    NoteGraphicsDevice({"soft, \"fast\"", "3.3"});
    StartRun();
    EXPECT_EQ(GetSetting("collectspecs"), str(m_folder.Path().c_str()));

    EndRun();

    const std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(
        records[0],
        "ComputerSpecFields,0,\"GLRenderer\",\"GLVersion\",\"OperatingSystem\",\"Processor\",\"Memory\"");
    // Compares the beginning alone, as the values after the graphics device depend on the machine
    // running the test. The renderer is quoted for its comma and quotes; 3.3 begins with a digit
    // and stays bare.
    EXPECT_EQ(records[1].rfind("ComputerSpecs,0,\"soft, \"\"fast\"\"\",3.3,", 0), 0u) << records[1];
}

// A text that does not parse gives no names and no values, yet both records are still written with
// nothing after the play time.
TEST_F(MetricsRecorderTest, SpecsThatAreNotXmlGiveEmptyRecords)
{
    SetSetting("specs", "<specs><broken");
    StartRun();
    EndRun();
    EXPECT_EQ(Records(), (std::vector<std::string>{"ComputerSpecFields,0", "ComputerSpecs,0"}));
}

TEST_F(MetricsRecorderTest, NothingIsWrittenBeforeTheFolderIsKnown)
{
    // With no folder known, a path joined from an empty folder and the file name would point here.
    // The state before is remembered because such a file may already exist on the machine.
    const bool existedBefore = std::filesystem::exists("/metrics.txt");
    TGameState::AddHandler(new TFieldTestHandler());
    Set("outputfile", "metrics.txt");
    Block("begin-status", "Lost", {{"add-value", "x"}});
    EndRun();

    EXPECT_EQ(std::filesystem::exists("/metrics.txt"), existedBefore);
    EXPECT_TRUE(MetricsText().empty());
}

// The new name applies within the folder already given, and to the blocks written after it is set.
TEST_F(MetricsRecorderTest, TheOutputFileCanBeRenamed)
{
    StartRun();
    Set("outputfile", "other.txt");
    Block("begin-status", "Here", {});

    std::ifstream file(m_folder.Path() + "/other.txt");
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line.rfind("Here,", 0), 0u);
}

} // namespace
} // namespace QL50
