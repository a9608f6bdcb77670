/*
 * Checks how animation tables written as Lua text end up as animations on item sets. Each test
 * feeds entries through the fixture's Load, then looks at three places: the animation manager for
 * what was registered, the two sets for what they were given, and the log file for warnings. The
 * fixture rebuilds both managers before each test and remembers how long the log was, so counts
 * start from zero. Fatal errors come back from Load as text to compare.
 */
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_items_test_support.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"

#include "core/platform/log.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace zandor_interactive {
namespace {

// Two keys a second apart, for entries that only need some animation.
constexpr const char* kKeys = "{time = 0, x = 0}, {time = 1000, x = 10}";

// Holds the Lua script, the item manager and the log position that the helpers share. Registered
// and Count read whatever the last Fresh and the loads after it left behind.
class VisualItemAnimationTablesTest : public test::VisualItemsTest
{
protected:
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        // Sends the log into the test's own folder, where LogCount reads it back; this has to
        // happen before Fresh, which already counts its lines.
        QL50::SetLogPath(Game("log").c_str());
        Fresh();
    }

    // A new animation manager and a new item manager of sets "a" and "b";
    // the log counts from here.
    void Fresh()
    {
        DestroyAnimationManager();
        CreateAnimationManager();
        m_items = std::make_unique<VisualItemManager>();
        // Sets come into being through their items, so one item per name is enough to make "a" and
        // "b" exist.
        m_script.DoLuaString("items = {Items = {{name = 'a'}, {name = 'b'}}}");
        std::unique_ptr<QL50::TLuaTable> items = m_script.GetGlobalTable("items");
        ASSERT_TRUE(items);
        m_items->LoadItems(*items, "", -1, false);
        // Zeroed first because LogCount skips lines below this mark; the empty text is found in
        // every line, so the next call returns the length of the whole log. With 7 lines there,
        // the mark becomes 7 and the next line written, number 7 counted from zero, is the first
        // to count.
        m_logSeen = 0;
        m_logSeen = LogCount("");
    }

    void TearDown() override
    {
        m_items.reset();
        DestroyAnimationManager();
        QL50::SetLogPath(nullptr);
        test::VisualItemsTest::TearDown();
    }

    // Loads the Lua array of entries into the manager of sets "a" and "b";
    // the fatal message, or "".
    std::string Load(const std::string& table, bool keepState = false)
    {
        // The text becomes a global of the script, replaced by each call, and is fetched back as
        // the table the loader takes.
        m_script.DoLuaString(("animations = " + table).c_str());
        std::unique_ptr<QL50::TLuaTable> loaded = m_script.GetGlobalTable("animations");
        EXPECT_TRUE(loaded) << table;
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and this text makes the caller's comparison fail as well.
        if (!loaded)
            return "no table";
        return test::FatalOf([&] { m_items->LoadAnimations(*loaded, keepState, nullptr); });
    }

    // Lines since the last Fresh that hold the text.
    int LogCount(const std::string& text) const
    {
        // Opened anew on each call, so that lines written since the last one are seen.
        std::ifstream in(Game("log/logfile.txt"));
        int count = 0;
        int number = 0;
        for (std::string line; std::getline(in, line); ++number)
            count += number >= m_logSeen && line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::shared_ptr<KeyedAnimation> Registered(const char* name)
    {
        return GetAnimationManager()->GetAnimation(name, true);
    }

    // The set is used without a null check, so only "a" and "b", which Fresh makes, may be asked
    // for.
    uint32_t Count(const char* set, int kind) const
    {
        return m_items->GetSet(set, false)->CountAnimations(kind);
    }

    QL50::TScript m_script;
    std::unique_ptr<VisualItemManager> m_items;
    int m_logSeen = 0;
};

TEST_F(VisualItemAnimationTablesTest, EntriesGoToTheSetsTheyNameWithWarningsForMissingOnes)
{
    // One entry with what it should leave behind: registered tells whether the animation was built
    // at all, onA and onB where it went. The third and fourth cases differ only in the braces
    // around the missing name, yet one registers an animation and the other does not.
    struct Case
    {
        std::string entry;
        size_t registered; // animations filed with the animation manager
        uint32_t onA, onB; // position animations each set got
        int missingSetWarnings, noAssigneeWarnings;
    };
    const std::string keys = kKeys;
    const Case cases[] = {
        {"{name = 'a', type = 'position', animation_name = 'one', " + keys + "}", 1, 1, 0, 0, 0},
        {"{name = {'a', 'nowhere', 'b'}, type = 'position', animation_name = 'two', " + keys + "}", 1, 1, 1,
         1, 0},
        // Built and registered, but it runs on nothing.
        {"{name = {'nowhere'}, type = 'position', animation_name = 'three', " + keys + "}", 1, 0, 0, 1, 1},
        // A single missing name skips the whole entry.
        {"{name = 'nowhere', type = 'position', animation_name = 'four', " + keys + "}", 0, 0, 0, 1, 0},
        {"{type = 'position', animation_name = 'five', " + keys + "}", 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // A fresh pair of managers per case keeps the counts from adding up; several cases would
        // otherwise inherit the animations of the ones before.
        Fresh();
        ASSERT_EQ(Load("{" + c.entry + "}"), "") << c.entry;
        EXPECT_EQ(GetAnimationManager()->GetRegisteredCount(), c.registered) << c.entry;
        EXPECT_EQ(Count("a", kAnimationPosition), c.onA) << c.entry;
        EXPECT_EQ(Count("b", kAnimationPosition), c.onB) << c.entry;
        // The text stops before the name, so a warning about any set counts.
        EXPECT_EQ(LogCount("WARNING (#VISUAL_ITEM): Unable to find set '"), c.missingSetWarnings) << c.entry;
        EXPECT_EQ(LogCount("WARNING (#ANIMATION): !! Animation has no assignees!!"), c.noAssigneeWarnings)
            << c.entry;
    }
}

TEST_F(VisualItemAnimationTablesTest, BadEntriesAreFatal)
{
    const std::string keys = kKeys;
    struct Case
    {
        std::string table;
        const char* fatal;
    };
    // An empty table is valid and loads nothing. In the second case the first entry is good and
    // the string 'b' after it stops the load. 'Position' fails where 'position' works, so type
    // names are case-sensitive.
    const Case cases[] = {
        {"{}", ""},
        {"{{name = 'a', type = 'position', " + keys + "}, 'b'}", "Malformed animation table entry"},
        {"{{name = 'a', type = 'spin', " + keys + "}}", "Unknown animation spin"},
        {"{{name = 'a', type = 'Position', " + keys + "}}", "Unknown animation Position"},
        {"{{name = 'a', type = 'position', parent_animation_sequencer = 'ghost', " + keys + "}}",
         "Can not find animation 'ghost' to share its sequencer"},
    };
    // The cases share one manager, which does no harm since only the message is compared.
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.table), c.fatal) << c.table;
}

TEST_F(VisualItemAnimationTablesTest, TimelinesAreOwnOrSharedAndPausedOnlyWhenOwn)
{
    const std::string keys = kKeys;
    // The entry 'free' stands before 'follower' because a parent must be registered when the
    // follower is read. Both 'held' and 'follower' ask to be paused, but only 'held' has a
    // timeline of its own.
    ASSERT_EQ(Load("{{name = 'a', type = 'position', animation_name = 'held', paused = true, " + keys +
                       "},"
                       " {name = 'a', type = 'position', animation_name = 'free', " +
                       keys +
                       "},"
                       " {name = 'b', type = 'rotation', animation_name = 'follower', paused = true,"
                       "  parent_animation_sequencer = 'free', " +
                       keys + "}}",
                   true),
              "");
    std::shared_ptr<KeyedAnimation> held = Registered("held");
    std::shared_ptr<KeyedAnimation> free = Registered("free");
    std::shared_ptr<KeyedAnimation> follower = Registered("follower");
    // Checked before use, as the lines below go straight through these pointers.
    ASSERT_TRUE(held && free && follower);
    EXPECT_TRUE(held->GetSequencer()->IsStopped());
    // Shows that the paused timeline was put back to its start, not merely stopped where it stood.
    EXPECT_EQ(held->GetSequencer()->GetCurrentTime(), 0u);
    EXPECT_FALSE(free->GetSequencer()->IsStopped());
    EXPECT_EQ(follower->GetSequencer(), free->GetSequencer()) << "one timeline";
    EXPECT_FALSE(follower->GetSequencer()->IsStopped()) << "a shared timeline is not paused by the entry";
    EXPECT_TRUE(held->GetKeepState());
    EXPECT_TRUE(follower->GetKeepState());
    // 'held' and 'free' are both position animations on a; the rotation went to b, which makes the
    // three running ones below.
    EXPECT_EQ(Count("a", kAnimationPosition), 2u);
    EXPECT_EQ(Count("b", kAnimationRotation), 1u);
    EXPECT_EQ(m_items->GetRunningAnimations().size(), 3u) << "the manager runs every animation it was given";
}

TEST_F(VisualItemAnimationTablesTest, KindsTakeTheirOwnSettings)
{
    const std::string keys = kKeys;
    // Each kind comes twice, once leaving its setting out and once giving it, so that both the
    // default and the value read are seen.
    ASSERT_EQ(
        Load("{{name = 'a', type = 'rotation', animation_name = 'unpinned', " + keys +
             "},"
             " {name = 'a', type = 'rotation', animation_name = 'pinned', pivotx = 12.7, pivoty = -3.9, " +
             keys +
             "},"
             " {name = 'b', type = 'animation_extended', animation_name = 'flip',"
             "  {frame_start = 0, frame_end = 2}},"
             " {name = 'b', type = 'animation_extended', animation_name = 'fast', default_framerate = 12,"
             "  {frame_start = 0, frame_end = 2}}}"),
        "");
    // Neither pivot coordinate was given, so both fall back to the far-off default.
    EXPECT_EQ(Registered("unpinned")->GetPivot(), QL50::TVec2(-10000.0f, -10000.0f));
    EXPECT_EQ(Registered("pinned")->GetPivot(), QL50::TVec2(12.0f, -3.0f)) << "truncated toward zero";
    EXPECT_FLOAT_EQ(Registered("flip")->GetFrameRate(), 30.0f);
    EXPECT_FLOAT_EQ(Registered("fast")->GetFrameRate(), 12.0f);
    // Load was called without keepState, which is false by default; the timeline test covers true.
    EXPECT_FALSE(Registered("flip")->GetKeepState());
    EXPECT_EQ(Count("b", kAnimationFramesExtended), 2u);
}

TEST_F(VisualItemAnimationTablesTest, TheTableSitsBesideItsItemTable)
{
    // Only surface_items has a usable table beside it: the value for surface_texts is a string,
    // and surface_missing has no entry at all.
    m_script.DoLuaString(("config = {surface_items_animations = {{name = 'a', type = 'scale', " +
                          std::string(kKeys) + "}}, surface_texts_animations = 'none'}")
                             .c_str());
    std::unique_ptr<QL50::TLuaTable> config = m_script.GetGlobalTable("config");
    ASSERT_TRUE(config);
    LoadVisualItemAnimations(*m_items, *config, "surface_texts", false, nullptr);
    LoadVisualItemAnimations(*m_items, *config, "surface_missing", false, nullptr);
    // Still zero after two loads, so neither the string nor the missing key gave an error or
    // picked up the table of surface_items.
    EXPECT_EQ(Count("a", kAnimationScale), 0u);
    LoadVisualItemAnimations(*m_items, *config, "surface_items", false, nullptr);
    EXPECT_EQ(Count("a", kAnimationScale), 1u);
}

} // namespace
} // namespace zandor_interactive
