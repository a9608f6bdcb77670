/*
 * Tests the models behind the password dialog and the fallback windows without opening a window.
 * The password tests write to a store in a temporary folder and read the result back through the
 * same functions the program uses. The fallback tests feed in sizes, pointer positions, version
 * reports and clock values directly, so no test has to wait for real time to pass.
 */
#include "screensaver/ui/fallback_model.h"
#include "screensaver/ui/password_model.h"

#include "host/window/event.h"
#include "screensaver/data/saver_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace saver {
namespace {

// Gives each test a fresh folder. Only the outer folder is made: "config" does not exist yet, so
// the first successful save also shows that the missing folder gets created.
class PasswordStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/ql_saver_password_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_store = m_folder + "/config/store.db";
    }
    void TearDown() override
    {
        // A test may leave the folder read-only, and unlink needs write permission on it. The
        // removals then go from the inside out, because rmdir takes only empty folders.
        chmod((m_folder + "/config").c_str(), 0700);
        unlink(m_store.c_str());
        rmdir((m_folder + "/config").c_str());
        rmdir(m_folder.c_str());
    }
    std::string m_folder;
    std::string m_store;
};

TEST_F(PasswordStore, SavedHashOpensTheLockInAnyCaseAndNothingReadsItBack)
{
    EXPECT_EQ(ReadPasswordHash(m_store), "");
    ASSERT_EQ(SavePassword(m_store, "abc", "abc"), PasswordSave::kSaved);
    const std::string hash = ReadPasswordHash(m_store);
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(hash.find("ABC"), std::string::npos);
    EXPECT_TRUE(CheckPassword("abc", hash));
    EXPECT_TRUE(CheckPassword("ABC", hash));
    EXPECT_FALSE(CheckPassword("abd", hash));
    EXPECT_EQ(ReadStoreText(m_store, DesktopKey(), "UsePassword"), "1");

    // The two entries must match exactly, although the check against the hash ignores case.
    EXPECT_EQ(SavePassword(m_store, "abc", "abC"), PasswordSave::kMismatch);
    EXPECT_EQ(ReadPasswordHash(m_store), hash);
    // The limit is inclusive: 129 characters are refused, 128 are saved.
    EXPECT_EQ(SavePassword(m_store, std::string(129, 'x'), std::string(129, 'x')), PasswordSave::kTooLong);
    EXPECT_EQ(SavePassword(m_store, std::string(128, 'x'), std::string(128, 'x')), PasswordSave::kSaved);

    EXPECT_EQ(SavePassword(m_store, "", ""), PasswordSave::kCleared);
    EXPECT_EQ(ReadPasswordHash(m_store), "");
    EXPECT_EQ(ReadStoreText(m_store, DesktopKey(), "PasswordHash"), "");
}

TEST_F(PasswordStore, AnUnwritableStoreFailsAndChangesNothing)
{
    ASSERT_EQ(SavePassword(m_store, "abc", "abc"), PasswordSave::kSaved);
    const std::string hash = ReadPasswordHash(m_store);
    // A store whose folder is a file cannot be written by anyone, root too.
    const std::string blocked = m_folder + "/config/store.db/store.db";
    EXPECT_EQ(SavePassword(blocked, "new", "new"), PasswordSave::kFailed);
    // Clearing is a write too, so it has to report the failure as well.
    EXPECT_EQ(SavePassword(blocked, "", ""), PasswordSave::kFailed);
    EXPECT_EQ(ReadPasswordHash(m_store), hash);
    // Permission bits do not stop root, so this part would fail for that user. File and folder are
    // both closed to writing, so neither changing the file in place nor putting a new one beside
    // it can work; reading still does.
    if (geteuid() != 0) {
        chmod(m_store.c_str(), 0400);
        chmod((m_folder + "/config").c_str(), 0500);
        EXPECT_EQ(SavePassword(m_store, "new", "new"), PasswordSave::kFailed);
        EXPECT_EQ(ReadPasswordHash(m_store), hash);
        chmod(m_store.c_str(), 0600);
    }
}

// Forms run from 320 by 100 up to 1520 by 700. The count compares each place with the one before
// it and leaves room for an occasional repeat.
TEST(FallbackPanel, JumpsStayInsideTheForm)
{
    JumpingPanel panel(1234);
    int distinct = 0;
    MovieRect last;
    for (int i = 0; i < 1000; ++i) {
        const int width = 320 + (i % 7) * 200;
        const int height = 100 + (i % 5) * 150;
        const MovieRect place = panel.Jump(width, height);
        ASSERT_GE(place.x, 0);
        ASSERT_GE(place.y, 0);
        ASSERT_LT(place.x, width - kFallbackPanelWidth);
        ASSERT_LT(place.y, height - kFallbackPanelHeight);
        distinct += !(place == last);
        last = place;
    }
    EXPECT_GT(distinct, 900);
    // A form this small gets the panel at its origin and at full size, not at a negative position.
    EXPECT_EQ(panel.Jump(100, 50), (MovieRect{0, 0, kFallbackPanelWidth, kFallbackPanelHeight}));
}

TEST(FallbackPanel, InputThatEndsTheForm)
{
    // Each axis counts by itself, in either direction: 5 pixels on both do not end the form, 6 on
    // one do.
    EXPECT_FALSE(FallbackMotionEnds(10, 10, 15, 5));
    EXPECT_TRUE(FallbackMotionEnds(10, 10, 16, 10));
    EXPECT_TRUE(FallbackMotionEnds(10, 10, 10, 4));
    EXPECT_TRUE(FallbackButtonEnds(host::window::kButtonLeft));
    EXPECT_TRUE(FallbackButtonEnds(host::window::kButtonMiddle));
    EXPECT_TRUE(FallbackButtonEnds(host::window::kButtonRight));
    EXPECT_FALSE(FallbackButtonEnds(host::window::kButtonX2));
}

TEST(Detector, ReportsAndTheFailsafe)
{
    struct Case
    {
        const char* report;
        int required;
        int installed;
        bool tooOld;
    };
    // The first number of the report is the version; equal to the required one is new enough.
    // Without a readable number it is 0, and an oversized one is cut to 99999.
    const Case cases[] = {
        {"WIN 9,0,115,0", 9, 9, false},       {"WIN 9,0,115,0", 10, 9, true}, {"WIN 32,0,0,0", 10, 32, false},
        {"LNX 11,2,0,0", 10, 11, false},      {"WIN x", 1, 0, true},          {"WIN", 1, 0, true},
        {"WIN 99999999999", 9, 99999, false},
    };
    for (const Case& c : cases) {
        DetectorModel model(c.required);
        model.Start(0);
        EXPECT_TRUE(model.Command(c.report));
        EXPECT_EQ(model.InstalledVersion(), c.installed) << c.report;
        EXPECT_EQ(model.TooOld(), c.tooOld) << c.report;
    }

    DetectorModel silent(9);
    silent.Start(1000);
    // The wait counts from Start and its end is inclusive: 4999 later is too early, 5000 is
    // enough. Silence then counts as version 0, which is below 9.
    EXPECT_FALSE(silent.Tick(1000 + 4999));
    EXPECT_TRUE(silent.Tick(1000 + 5000));
    EXPECT_EQ(silent.InstalledVersion(), 0);
    EXPECT_TRUE(silent.TooOld());
    // A late report changes nothing.
    silent.Command("WIN 10,0,0,0");
    EXPECT_EQ(silent.InstalledVersion(), 0);
}

} // namespace
} // namespace saver
