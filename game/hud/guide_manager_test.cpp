/*
 * Drives a GuideManager with small Lua guide scripts and a hand-moved time, and checks which
 * entries show and finish. A test describes its surfaces, adds their scripts, loads or activates
 * them, then triggers a name or moves FakeNow and runs a check. Results are read in two ways:
 * Active lists the entries now showing, while Marks gives the finish callbacks run since it was
 * last asked. Scripts have to be added before their surface is first loaded, since a loaded list
 * never changes. The later fixture adds a fake sound engine for entries that speak.
 */
#include "game/hud/guide_manager.h"

#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fake_engine_sound_layer.h"
#include "game/core/fatal_test_support.h"
#include "game/core/lua_functions.h"
#include "game/core/pausable_clock.h"
#include "game/surfaces/surface_container_test_support.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <set>

namespace zandor_interactive::test {
namespace {

using QL50::str;

class GuideManagerTest : public SurfaceContainerTest
{
protected:
    void SetUp() override
    {
        SurfaceContainerTest::SetUp();
        CreateGuideFactory();
    }

    // Undoes SetUp in reverse: the manager goes first, while the factory and the container it was
    // built on still exist. The fatal error mode is set back here for every test, so a test that
    // switches to throwing need not do so itself.
    void TearDown() override
    {
        m_guides.reset();
        DestroyGuideFactory();
        EndOnFatalErrors();
        SurfaceContainerTest::TearDown();
    }

    // Made on first use, so a test can write its scripts beforehand. After m_guides.reset() the
    // next call builds a fresh manager, with no lists and no names held, on the same container.
    GuideManager& Guides()
    {
        if (!m_guides)
            m_guides = std::make_unique<GuideManager>(Container());
        return *m_guides;
    }

    // The surfaces "hud" (HUD slot), "scene" (main) and "zoom" (zoom-in),
    // each with the guide script given (none for an empty text).
    void Scripts(const std::string& hud, const std::string& scene, const std::string& zoom = std::string())
    {
        // All three surfaces are described even when their text is empty, so a surface without a
        // script can still be activated. Each text is a run of table elements ending in commas,
        // which Lua accepts before the closing brace.
        Describe({{"hud", 2}, {"scene", 1}, {"zoom", 3}});
        if (!hud.empty())
            AddFile("hud/tooltips.lua", "return {" + hud + "}");
        if (!scene.empty())
            AddFile("scene/tooltips.lua", "return {" + scene + "}");
        if (!zoom.empty())
            AddFile("zoom/tooltips.lua", "return {" + zoom + "}");
    }

    // Makes "name" the surface activated last.
    void Activate(const std::string& name, int32_t slot) { Guides().OnSurfaceActivated(Slot(name, slot)); }

    // A status entry shown by the name and leaving its mark in "marks" when
    // it finishes.
    static std::string Status(const std::string& text, const std::string& start,
                              const std::string& finish = "")
    {
        // The start and finish texts are the triggers of one single group: "{Type = 9, Name =
        // 'Go'}" becomes StartTrigger = {{{Type = 9, Name = 'Go'}}}, a list of groups holding one
        // group of one trigger. The text ends up inside a quoted Lua string within another, so it
        // must hold no quotes itself.
        return "{TextualValue = '" + text + "', LuaFinishCallback = \"marks = (marks or '') .. '" + text +
               ";'\", StartTrigger = {{" + start + "}}" +
               (finish.empty() ? std::string() : ", FinishTrigger = {{" + finish + "}}") + "},";
    }

    // Returns the marks left since the previous call and clears them, so each expectation covers
    // only what finished in between. An unset global gives an empty string.
    std::string Marks()
    {
        lua_State* L = GetGameScript()->GetState();
        lua_getglobal(L, "marks");
        const char* text = lua_tostring(L, -1);
        // Copied before the pop, since Lua guarantees the pointer only while the value is on the
        // stack.
        std::string marks = text != nullptr ? text : "";
        lua_pop(L, 1);
        GetGameScript()->DoLuaString("marks = nil");
        return marks;
    }

    // The text keys of the active entries, parted by spaces, in the order hud, scene, zoom and in
    // script order within each. A surface not loaded yet has a null list and is passed over.
    std::string Active()
    {
        std::string text;
        for (const char* name : {"hud", "scene", "zoom"})
            if (const GuideEntryList* list = Guides().FindEntries(name))
                for (const std::unique_ptr<BaseGuideEntry>& entry : *list)
                    if (entry->IsActive())
                        text += (text.empty() ? "" : " ") + std::string(entry->GetTextKey().c_str());
        return text;
    }

    std::unique_ptr<GuideManager> m_guides;
};

// One trigger on its own, in a table of (trigger, what the manager holds,
// expected test).
TEST_F(GuideManagerTest, NamesCompareWithoutCaseExceptForPlacements)
{
    struct Case
    {
        const char* trigger;
        const char* triggered;
        const char* clicked;
        bool expected;
    };
    // An empty or absent name in the trigger asks for nothing in particular: Clickable = ''
    // accepts any click, and Type = 3 without names holds with nothing placed. As soon as a name
    // is given, it has to match.
    const Case cases[] = {
        {"Type = 9, Name = 'Hint'", "hINT", "", true},
        {"Type = 9, Name = 'Hint'", "", "", false},
        {"Type = 9, Name = 'Hint'", "Other", "", false},
        {"Type = 10, Clickable = 'Study_Lamp'", "", "study_lamp", true},
        {"Type = 10, Clickable = ''", "", "anything", true},
        {"Type = 10, Clickable = 'study_lamp'", "", "study_box", false},
        {"Type = 5, Item = ''", "", "", true},
        {"Type = 5, Item = 'study_lock'", "", "", false},
        {"Type = 3", "", "", true},
        {"Type = 3, LogicalName = 'key'", "", "", false},
        {"Type = 3, PlacementName = 'lock'", "", "", false},
        {"Type = 2, LogicalName = 'nothing_here'", "", "", false},
        {"Type = 11, Item = 'nothing_here'", "", "", false},
        {"Type = 12, Name = 'x'", "", "", true},
        {"Type = 1, Surface = 3, StartTime = 0", "", "", false},
    };
    // Each row needs a new manager: the old one would keep the list of the row before and the
    // names it was last given.
    for (const Case& c : cases) {
        // The trigger alone in the start group of a HUD entry; the name, or
        // the click, is what the manager holds during its pass.
        m_guides.reset();
        Scripts(std::string("{StartTrigger = {{{") + c.trigger + "}}}},", "");
        Guides().LoadGuides("hud");
        // A row without a click or a name fires the kinds directly, so its trigger is tested
        // against empty names and null items.
        if (*c.clicked != '\0')
            Guides().OnClickableClicked(c.clicked);
        else if (*c.triggered != '\0')
            Guides().TriggerName(c.triggered);
        else
            for (int kind : {1, 2, 3, 5, 6, 7, 9, 10})
                Guides().FireTrigger(kind);
        // Asks the entry itself, because these entries have no text key for Active to report.
        EXPECT_EQ((*Guides().FindEntries("hud"))[0]->IsActive(), c.expected)
            << c.trigger << " / " << c.triggered << " / " << c.clicked;
    }
}

TEST_F(GuideManagerTest, ATimeTriggerWithoutItsSurfaceWaitsAndCountsOnThatSurfacesClock)
{
    Scripts(Status("zoom_tip", "{Type = 1, Surface = 3, StartTime = 5000}"), "");
    Guides().LoadGuides("hud");
    // No zoom-in anywhere: examined every frame, never satisfied, never fatal.
    ThrowOnFatalErrors();
    EXPECT_EQ(FatalMessageOf([&] { Guides().CheckTimeTriggers(); }), "");
    EXPECT_EQ(Active(), "");
    std::shared_ptr<SlotSurface> zoom = Add("zoom", 3);
    // The zoom's clock starts from zero here, so the later steps put it at 4000, short of the 5000
    // asked for, and then at 5001, past it.
    zoom->GetClock()->Reset();
    Container().ActivateSurface(zoom);
    zoom->Update();
    FakeNow() += 4000;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "");
    FakeNow() += 1001;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "zoom_tip");
}

TEST_F(GuideManagerTest, ARelativeTimeTriggerArmsOnItsNameAndReArms)
{
    // The first entry is shown and timed by the same name: triggering it fires the name triggers
    // first and then arms the relative-time finish, so the 3000 milliseconds run from the moment
    // of showing.
    Scripts(Status("tip", "{Type = 9, Name = 'Go'}", "{Type = 7, Name = 'go', Duration = 3000}") +
                Status("again", "{Type = 7, Name = 'Later', Duration = 1000}"),
            "");
    Guides().LoadGuides("hud");
    // Until its name has been triggered a relative-time trigger has no deadline, so a plain check
    // must show nothing.
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "");
    Guides().TriggerName("GO");
    EXPECT_EQ(Active(), "tip");
    // The deadline itself does not count as passed: at 3000 the entry stays, at 3001 it finishes.
    FakeNow() += 3000;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "tip") << "not yet past the deadline";
    FakeNow() += 1;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "");
    EXPECT_EQ(Marks(), "tip;");

    // A start group shows its entry at every frame past its deadline until
    // its name is triggered again.
    Guides().TriggerName("later");
    FakeNow() += 1001;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "again");
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Marks(), "again;") << "shown again: the first showing finished";
    // Triggering the name again moves the deadline to 1000 milliseconds from now. The check at the
    // same moment therefore neither shows the entry anew nor finishes the running showing, and no
    // mark is left.
    Guides().TriggerName("later");
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Marks(), "");
}

TEST_F(GuideManagerTest, TheTimersReadTheGameClockWhicheverClockIsCurrent)
{
    Scripts(Status("late", "{Type = 6, Duration = 2000}"), "");
    // The music clock current and the game clock standing: a load and a
    // check still measure on the game clock.
    GetClockManager()->FindClock(kGameClock)->PauseByManager();
    ClockScope music(kMusicClock);
    Guides().LoadGuides("hud");
    // FakeNow moves well past the 2000 of the trigger, but the paused game clock does not, so
    // nothing is due. Only the 2001 milliseconds after the resume count, although the music clock
    // is still the current one.
    FakeNow() += 5000;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "");
    GetClockManager()->FindClock(kGameClock)->ResumeByManager();
    FakeNow() += 2001;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "late");
}

// A group acts once its last timer is due, whatever else the list waits for.
TEST_F(GuideManagerTest, ATimedGroupActsWhenItsLatestTimerIsDueBesideFarOffOnes)
{
    struct Case
    {
        const char* group;
        uint32_t due; // milliseconds after the load
    };
    // The same two timers come in both orders, so neither taking the first nor taking the last one
    // listed would pass; the group has to wait for the larger, 5000.
    const Case cases[] = {
        {"{Type = 6, Duration = 3000}", 3000},
        {"{Type = 6, Duration = 1000}, {Type = 6, Duration = 5000}", 5000},
        {"{Type = 6, Duration = 5000}, {Type = 6, Duration = 1000}", 5000},
    };
    for (const Case& c : cases) {
        m_guides.reset();
        // The far entry shares the list's durationsDue with the tested one. The bound has to stay
        // at or below the earliest group's deadline: for the 1000 and 5000 group it may not exceed
        // 5000, or the check at 5001 would be skipped on account of the 100000.
        Scripts(Status("far", "{Type = 6, Duration = 100000}") + Status("tip", c.group), "");
        Guides().LoadGuides("hud");
        FakeNow() += c.due;
        Guides().CheckTimeTriggers();
        EXPECT_EQ(Active(), "") << c.group;
        FakeNow() += 1;
        Guides().CheckTimeTriggers();
        EXPECT_EQ(Active(), "tip") << c.group;
        Marks();
    }
}

TEST_F(GuideManagerTest, TheHudListGoesFirstAndASurfaceWithoutScriptHasNone)
{
    Scripts(Status("hud_tip", "{Type = 9, Name = 'Both'}"), Status("scene_tip", "{Type = 9, Name = 'Both'}"));
    Guides().LoadGuides("hud");
    Activate("scene", 1);
    Guides().TriggerName("Both");
    // Showing one status entry finishes the other: the scene's came second.
    EXPECT_EQ(Active(), "scene_tip");
    // The order shows in the marks: had the scene's list been walked first, its entry would have
    // been finished by the HUD's and "scene_tip;" would stand here.
    EXPECT_EQ(Marks(), "hud_tip;");

    Activate("zoom", 3);
    // A surface that was loaded without a script has an empty list, not a null one. That
    // difference is what keeps the second activation below from looking for the file again.
    ASSERT_NE(Guides().FindEntries("zoom"), nullptr);
    EXPECT_TRUE(Guides().FindEntries("zoom")->empty());
    EXPECT_TRUE(Guides().GetCurrentEntries()->empty());
    // Written later, the script is not looked for again.
    AddFile("zoom/tooltips.lua", "return {" + Status("late", "{Type = 9, Name = 'Both'}") + "}");
    Activate("zoom", 3);
    EXPECT_TRUE(Guides().FindEntries("zoom")->empty());
}

TEST_F(GuideManagerTest, AFolderNameWithQuotesIsReadAsItIs)
{
    // The folder differs from the surface's name "odd", so the guide script is found only if its
    // path is built from the surface's root, with both kinds of quotes left as they are.
    const std::string folder = "it's \"odd\"";
    ClearSurfaceTypes();
    RegisterSurfaceType("slot_surface", [this](const str& root) {
        return std::make_shared<SlotSurface>("", 0, &log, QL50::TRect(0, 0, 100, 100), root.c_str());
    });
    // Inside the single-quoted Lua string the apostrophe needs a backslash and the double quotes
    // do not; the root read back is the folder's name plus a slash.
    AddFile("scripts/surfaces.lua",
            "Surfaces = {{name = 'odd', root = '" + std::string("it\\'s \"odd\"/") + "'}}");
    AddFile(folder + "/surface_info.lua",
            "SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceType = 'slot_surface'}}");
    AddFile(folder + "/tooltips.lua", "return {" + Status("odd_tip", "{Type = 9, Name = 'x'}") + "}");
    CreateSurfaceFactory();
    Guides().LoadGuides("odd");
    ASSERT_NE(Guides().FindEntries("odd"), nullptr);
    ASSERT_EQ(Guides().FindEntries("odd")->size(), 1u);
    EXPECT_EQ(std::string((*Guides().FindEntries("odd"))[0]->GetTextKey().c_str()), "odd_tip");
}

TEST_F(GuideManagerTest, HidingAnySurfaceFinishesAllAndExitFinishesBalloonsBeforeStatusLines)
{
    Scripts(Status("hud_tip", "{Type = 9, Name = 'A'}"), Status("scene_tip", "{Type = 9, Name = 'B'}"));
    Guides().LoadGuides("hud");
    Activate("scene", 1);
    Guides().TriggerName("A");
    EXPECT_EQ(Active(), "hud_tip");
    // The zoom has no guides loaded, so what happens to the HUD's entry comes from the visibility
    // event alone: appearing leaves it, disappearing finishes it.
    Guides().OnSurfaceVisibility(Slot("zoom", 3), ElementVisibility::kAppearing);
    EXPECT_EQ(Active(), "hud_tip");
    Guides().OnSurfaceVisibility(Slot("zoom", 3), ElementVisibility::kDisappearing);
    EXPECT_EQ(Active(), "");
    EXPECT_EQ(Marks(), "hud_tip;");

    Guides().TriggerName("B");
    Guides().OnExit();
    EXPECT_EQ(Active(), "");
    EXPECT_EQ(Marks(), "scene_tip;");
}

TEST_F(GuideManagerTest, AFinishCallbackThatLoadsAnotherListMidWalkIsHarmless)
{
    Scripts("", "");
    struct Loader
    {
        // A plain function for Lua cannot capture the test's manager, so it gets it through Self,
        // which has to be set before the callback runs. The static sits in a function because a
        // local class may not have static data members.
        static int Load(lua_State*)
        {
            Self()->LoadGuides("scene");
            Self()->LoadGuides("zoom");
            return 0;
        }
        static GuideManager*& Self()
        {
            static GuideManager* self = nullptr;
            return self;
        }
    };
    lua_register(GetGameScript()->GetState(), "LoadMore", &Loader::Load);
    // Written by hand because Status has a fixed finish callback. "Stop" both finishes the first
    // entry and starts the second, so the walk must go on after the callback has added two more
    // lists.
    AddFile("hud/tooltips.lua", "return {{TextualValue = 'first', LuaFinishCallback = 'LoadMore()', "
                                "StartTrigger = {{{Type = 9, Name = "
                                "'Go'}}}, FinishTrigger = {{{Type = 9, Name = 'Stop'}}}}," +
                                    Status("second", "{Type = 9, Name = 'Stop'}") + "}");
    Loader::Self() = &Guides();
    Guides().LoadGuides("hud");
    const GuideEntryList* hud = Guides().FindEntries("hud");
    Guides().TriggerName("Go");
    Guides().TriggerName("Stop");
    EXPECT_NE(Guides().FindEntries("scene"), nullptr);
    EXPECT_NE(Guides().FindEntries("zoom"), nullptr);
    // The list stays at the same address after the other two were added, which the walk in
    // progress relies on.
    EXPECT_EQ(hud, Guides().FindEntries("hud"));
    EXPECT_EQ(Active(), "second");
}

TEST_F(GuideManagerTest, BadScriptsEndTheGameOrGiveNoEntries)
{
    struct Case
    {
        const char* script;
        const char* fatal;
    };
    // The first three rows are fatal while the entry is made. A script that returns no table or
    // fails in Lua is not fatal. The last row has a stray number at each level: among the entries,
    // among the groups and within a group.
    const Case cases[] = {
        {"return {{Publisher = 4}}", "Unknown publisher type!"},
        {"return {{StartTrigger = {{{Type = 8}}}}}", "Can not recognize trigger type"},
        {"return {{Publisher = 3}}", "Can not parse position for givent balloon entry"},
        {"return 5", ""},
        {"error('broken')", ""},
        {"return {7, {StartTrigger = {3, {4, {Type = 9}}}}}", ""},
    };
    // Fatal errors now throw, so FatalMessageOf can hand back the text and the loop can go on to
    // the next row; an empty text means that none occurred.
    ThrowOnFatalErrors();
    for (const Case& c : cases) {
        m_guides.reset();
        Scripts("", "");
        AddFile("hud/tooltips.lua", c.script);
        EXPECT_EQ(FatalMessageOf([&] { Guides().LoadGuides("hud"); }), c.fatal) << c.script;
    }
    // Looks at the manager left by the last row, so the row with the stray elements must stay last
    // in the table. Of its two elements only the table becomes an entry.
    ASSERT_NE(Guides().FindEntries("hud"), nullptr);
    EXPECT_EQ(Guides().FindEntries("hud")->size(), 1u) << "the stray elements are skipped";
}

} // namespace
} // namespace zandor_interactive::test

namespace zandor_interactive::test {
namespace {

TEST(GuideWrongItemKeyTest, SilasHasSevenLinesTheOthersFour)
{
    struct Case
    {
        const char* character;
        int lines;
    };
    for (const Case& c : {Case{"silas", 7}, Case{"edith", 4}, Case{"roland", 4}}) {
        std::set<std::string> keys;
        // Comparing whole sets checks both sides: no seed gives a key outside the range, and the
        // 400 seeds together reach each line, 1 to 7 for silas and 1 to 4 for the others.
        for (uint32_t seed = 0; seed < 400; ++seed)
            keys.insert(MakeWrongItemKey(c.character, seed).c_str());
        std::set<std::string> expected;
        for (int n = 1; n <= c.lines; ++n)
            expected.insert("vo_general_" + std::string(c.character) + "_wrong_item" + std::to_string(n));
        EXPECT_EQ(keys, expected) << c.character;
    }
    EXPECT_EQ(MakeWrongItemKey("edith", 7), MakeWrongItemKey("edith", 7)) << "the seed decides";
}

class GuideVoiceOverTest : public GuideManagerTest
{
protected:
    // The sound layer and the sound list are in place before the sound manager is created. The
    // list knows the key "tip" only, so an entry with another text key has no voice-over.
    void SetUp() override
    {
        GuideManagerTest::SetUp();
        SetEngineSoundLayer(&soundLayer);
        AddFile("scripts/common_sounds.lua", R"(return { music_lists = {}, action_sounds = {},
            voiceovers = { tip = { "sounds/tip.ogg" } } })");
        CreateExtendedSoundManager();
    }

    // The guides go before the sound manager, since an entry may still have a voice-over playing.
    // The base's own reset then finds the pointer empty.
    void TearDown() override
    {
        m_guides.reset();
        DestroyExtendedSoundManager();
        SetEngineSoundLayer(nullptr);
        GuideManagerTest::TearDown();
    }

    // Playbacks of the tip's sound in the order they were started. Ended and stopped ones stay in
    // the list, so an index keeps meaning the same showing throughout a test.
    std::vector<std::shared_ptr<FakePlaybackState>> Voices()
    {
        return engine->PlaybacksOf("sounds/tip.ogg?group=6");
    }

    // Declared before the sound layer, which is constructed from it; members are initialised in
    // the order of their declaration.
    std::shared_ptr<FakeEngineState> engine = std::make_shared<FakeEngineState>();
    // Installed while the fixture runs.
    FakeEngineSoundLayer soundLayer{engine};
};

TEST_F(GuideVoiceOverTest, TheVoiceOverHoldsBackATimedFinishAndEndsTheEntryItself)
{
    Scripts(Status("tip", "{Type = 9, Name = 'Go'}", "{Type = 7, Name = 'Go', Duration = 100}") +
                Status("mute", "{Type = 9, Name = 'Quiet'}"),
            "");
    Guides().LoadGuides("hud");
    Guides().TriggerName("Go");
    ASSERT_EQ(Voices().size(), 1u);
    // Far past the finish trigger's 100 milliseconds, so only the playing voice-over can keep the
    // entry up. When it ends, the entry finishes at once, without another check of the timers.
    FakeNow() += 5000;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "tip") << "held while the voice-over speaks";
    Voices()[0]->End();
    EXPECT_EQ(Active(), "");
    EXPECT_EQ(Marks(), "tip;");

    // Shown twice in a row: the first voice-over stops, a second starts.
    Guides().TriggerName("Go");
    Guides().TriggerName("Go");
    ASSERT_EQ(Voices().size(), 3u);
    EXPECT_TRUE(Voices()[1]->Stopped());
    EXPECT_FALSE(Voices()[2]->Stopped());
    // One mark for two showings: the second finished the first and is itself still running.
    EXPECT_EQ(Marks(), "tip;");
    // A name the voice-over list lacks plays nothing and waits.
    Guides().TriggerName("Quiet");
    // Showing the silent entry finishes the speaking one and stops its voice. With neither a
    // finish trigger nor a voice-over, the new entry has nothing to end it as time passes.
    EXPECT_TRUE(Voices()[2]->Stopped());
    EXPECT_EQ(Active(), "mute");
    FakeNow() += 100000;
    Guides().CheckTimeTriggers();
    EXPECT_EQ(Active(), "mute");
}

} // namespace
} // namespace zandor_interactive::test
