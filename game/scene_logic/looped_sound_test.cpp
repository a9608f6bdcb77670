/*
 * Tests of looped sounds that belong to item states, and of the table that sets their volumes by
 * area. An item's state change starts, keeps, replaces or stops its loop, and the table remembers
 * the loops in play so that entering an area can adjust them all. The table is a single shared
 * instance, so the tests watch its remembered count next to the playbacks and the log. Music is
 * checked through the sound manager, which needs simulated time to pass before its result can be
 * read.
 */
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/sound_area_table.h"

#include "game/scene_logic/scene_logic_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

class LoopedSoundTest : public test::SceneLogicTest
{
protected:
    // 2000 and 2001 loop the hum at two volumes, 2002 is silent, 2003 loops
    // the wind and 2004 a sound the database lacks.
    LogicalClickableItem& Fan(const char* name = "fan")
    {
        // The definition is joined from pieces so that several items can share one set of states
        // under different names. The name goes into a Lua string in single quotes and must not
        // contain one itself.
        return Load<LogicalClickableItem>(std::string("{item = '") + name + R"lua(', states = {
            {state = 2000, looped_sound = "hum", sound_volume = 0.5},
            {state = 2001, looped_sound = "hum", sound_volume = 0.8},
            {state = 2002},
            {state = 2003, looped_sound = "wind", sound_volume = 0.3},
            {state = 2004, looped_sound = "nothing", sound_volume = 0.3}}})lua");
    }
    // Counts registered loops, not distinct sounds: two items that both loop the hum make 2.
    size_t Remembered() const { return SoundAreaTable::Instance().GetRememberedCount(); }
};

TEST_F(LoopedSoundTest, StartsSilentWhileTheBlockSetsItselfUpAndKeepsOneInstanceForOneSound)
{
    LogicalClickableItem& fan = Fan();
    Start();
    ASSERT_TRUE(fan.GetLoopedSound());
    // State 2000 asks for 0.5, yet the loop begins at 0 when it is started during the block's
    // setup. It is already playing and registered, so only its volume has to change later.
    EXPECT_EQ(fan.GetLoopedSound()->volume, 0.0f);
    EXPECT_EQ(Playbacks("hum.ogg").size(), 1u);
    EXPECT_TRUE(Playbacks("hum.ogg")[0]->looped);
    EXPECT_EQ(Remembered(), 1u);

    const auto playing = fan.GetLoopedSound();
    fan.SetState(2001, true);
    // Comparing the instances, and not only the sound, shows that the volume went from 0 to 0.8 in
    // place, without a restart that would be heard.
    EXPECT_EQ(fan.GetLoopedSound(), playing) << "the same sound plays on";
    EXPECT_FLOAT_EQ(playing->volume, 0.8f);
    EXPECT_EQ(Playbacks("hum.ogg").size(), 1u);
    EXPECT_FALSE(Playbacks("hum.ogg")[0]->Stopped());

    fan.SetState(2002, true);
    EXPECT_FALSE(fan.GetLoopedSound());
    EXPECT_TRUE(Playbacks("hum.ogg")[0]->Stopped());
    EXPECT_EQ(Remembered(), 0u);
    // Forgetting a loop that is not registered logs this warning, so its absence rules out a
    // second removal that the count of 0 would hide.
    EXPECT_FALSE(Logged("Remembered sound not found")) << "the loop was registered once and forgotten once";
}

TEST_F(LoopedSoundTest, AnotherSoundReplacesTheLoopAndAnUnknownOneLeavesNone)
{
    LogicalClickableItem& fan = Fan();
    Start();
    // The old loop must leave the table as the new one enters it, which keeps the count at 1
    // instead of 2.
    fan.SetState(2003, true);
    EXPECT_TRUE(Playbacks("hum.ogg")[0]->Stopped());
    ASSERT_EQ(Playbacks("wind.ogg").size(), 1u);
    EXPECT_FLOAT_EQ(fan.GetLoopedSound()->volume, 0.3f);
    EXPECT_EQ(Remembered(), 1u);

    // The wind still has to stop although nothing can take its place; otherwise it would play on
    // in a state that does not ask for it.
    fan.SetState(2004, true);
    EXPECT_FALSE(fan.GetLoopedSound()) << "no empty instance stands for the unknown sound";
    EXPECT_TRUE(Playbacks("wind.ogg")[0]->Stopped());
    EXPECT_EQ(Remembered(), 0u);
    // Coming from a state without a loop, the item must be able to start and register one again.
    fan.SetState(2000, true);
    EXPECT_TRUE(fan.GetLoopedSound());
    EXPECT_EQ(Remembered(), 1u);
}

TEST_F(LoopedSoundTest, AResetStopsAndForgetsTheLoop)
{
    LogicalClickableItem& fan = Fan();
    Start();
    fan.SetState(2001, true);
    // State 0 is none of the fan's defined states, so there is no looped sound to carry over.
    fan.SetState(0, true);
    EXPECT_FALSE(fan.GetLoopedSound());
    EXPECT_TRUE(Playbacks("hum.ogg")[0]->Stopped());
    EXPECT_EQ(Remembered(), 0u);

    // The block starts again, as a load does.
    fan.SetStarted(false);
    Start();
    // The second playback proves that a new one was started; the first stays in the list as
    // stopped.
    ASSERT_EQ(Playbacks("hum.ogg").size(), 2u);
    EXPECT_FALSE(Playbacks("hum.ogg")[1]->Stopped());
    EXPECT_EQ(Remembered(), 1u);
}

TEST_F(LoopedSoundTest, TwoItemsLoopingOneSoundKeepTheirOwnRegistrations)
{
    LogicalClickableItem& fan = Fan("fan");
    LogicalClickableItem& vent = Fan("vent");
    Start();
    // Both items loop the hum, so a table keyed by the sound alone would hold 1 here and lose the
    // vent's entry with the fan's.
    EXPECT_EQ(Remembered(), 2u);
    fan.SetState(2002, true);
    EXPECT_EQ(Remembered(), 1u) << "the fan's silence leaves the vent registered";
    EXPECT_FALSE(Logged("Remembered sound not found"));
    EXPECT_TRUE(vent.GetLoopedSound());
}

class SoundAreaTableTest : public LoopedSoundTest
{
protected:
    void Read(const std::string& distances)
    {
        std::unique_ptr<QL50::TLuaTable> table = Table(distances);
        SoundAreaTable::Instance().ReadSoundDistances(*table);
    }
    // Frames of 16 ms of the sound manager.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the update, so that the manager sees 16 ms pass in each
            // frame.
            test::FakeNow() += 16;
            GetExtendedSoundManager()->Update();
        }
    }
    // Whether a music track is playing after the music has had time to
    // settle.
    bool MusicPlays()
    {
        // 300 frames of 16 ms make 4800 ms of simulated time. Calling this therefore moves the
        // clock for whatever the test does next.
        Frames(300);
        const auto tracks = Playbacks("theme.ogg");
        // Music that was turned off and on again can leave several playbacks, and only the latest
        // tells whether it plays now.
        return !tracks.empty() && !tracks.back()->Stopped();
    }
};

TEST_F(SoundAreaTableTest, EnteringAnAreaGivesEveryItemsLoopTheAreasVolume)
{
    Read(R"lua({
        {sound_name = "hum", areas = {{area_name = "room", sound_volume = 0.4}, {area_name = "hall"}}},
        {sound_name = "wind", areas = {{area_name = "room", sound_volume = 0.7}}},
        {sound_name = "silent"},
    })lua");
    LogicalClickableItem& fan = Fan("fan");
    LogicalClickableItem& vent = Fan("vent");
    LogicalClickableItem& window = Fan("window");
    Start();
    // This loop starts after the setup, so it has its state's volume of 0.3 at once, unlike the
    // two hums that began silent.
    window.SetState(2003, true);
    EXPECT_FLOAT_EQ(window.GetLoopedSound()->volume, 0.3f) << "a new loop keeps its item's volume until then";

    SoundAreaTable::Instance().EnterSoundArea("room");
    EXPECT_FLOAT_EQ(fan.GetLoopedSound()->volume, 0.4f);
    EXPECT_FLOAT_EQ(vent.GetLoopedSound()->volume, 0.4f) << "both items on one sound";
    EXPECT_FLOAT_EQ(window.GetLoopedSound()->volume, 0.7f);

    // The hall lists the hum without a volume, which gives 1, and does not list the wind, which
    // gives 0.
    SoundAreaTable::Instance().EnterSoundArea("hall");
    EXPECT_FLOAT_EQ(fan.GetLoopedSound()->volume, 1.0f) << "the volume defaults to 1";
    EXPECT_EQ(window.GetLoopedSound()->volume, 0.0f) << "an area that does not list a sound silences it";
    EXPECT_FALSE(Playbacks("wind.ogg")[0]->Stopped()) << "silenced, not stopped";

    // Entered again and again, an area without sounds is warned of once,
    // by its name; another such area once more.
    for (const char* area : {"attic", "hall", "attic", "cellar", "attic"})
        SoundAreaTable::Instance().EnterSoundArea(area);
    EXPECT_EQ(fan.GetLoopedSound()->volume, 0.0f);
    EXPECT_EQ(
        LogCount("WARNING (#SOUND): Trying to enter a nonexistend sound area or area with undefined sounds "
                 "(attic), dropping all the volumes."),
        1);
    EXPECT_EQ(LogCount("(cellar), dropping all the volumes."), 1);
    EXPECT_EQ(LogCount("Trying to enter a nonexistend sound area"), 2);
    // The two areas are "room" and "hall". Entering "attic" and "cellar" must not have added them
    // to the table either.
    EXPECT_EQ(SoundAreaTable::Instance().GetAreas().size(), 2u) << "an entry without areas adds nothing";
}

TEST_F(SoundAreaTableTest, TheLastMusicLikeChoiceOfAnAreaDecidesTheMusic)
{
    // The order of the entries is part of the test. In "mixed" the hum turns the music off and the
    // later wind turns it on; in "loud" the wind comes first and the hum has the last word, so the
    // music stays off.
    Read(R"lua({
        {sound_name = "hum", music_like = true, areas = {{area_name = "quiet"}, {area_name = "mixed"}}},
        {sound_name = "wind", areas = {{area_name = "mixed"}, {area_name = "loud"}}},
        {sound_name = "hum", music_like = true, areas = {{area_name = "loud"}}},
        {sound_name = "nobody", music_like = true, areas = {{area_name = "mixed"}}},
    })lua");
    Fan("fan");
    LogicalClickableItem& window = Fan("window");
    Start();
    window.SetState(2003, true);
    GetExtendedSoundManager()->SetMusicPackage("theme");
    ASSERT_TRUE(MusicPlays());

    struct Case
    {
        const char* area;
        bool music;
    };
    // "mixed": the wind after the hum turns the music on again; a sound
    // that no item plays decides nothing.
    const Case cases[] = {{"quiet", false}, {"mixed", true}, {"loud", false}, {"attic", true}};
    for (const Case& c : cases) {
        SoundAreaTable::Instance().EnterSoundArea(c.area);
        EXPECT_EQ(MusicPlays(), c.music) << c.area;
    }
}

TEST_F(SoundAreaTableTest, ForgettingAnUnregisteredInstanceWarns)
{
    LogicalClickableItem& fan = Fan();
    Start();
    const auto loop = fan.GetLoopedSound();
    SoundAreaTable::Instance().ForgetSound(loop);
    EXPECT_FALSE(Logged("Remembered sound not found in the DB."));
    // The first call removed the registration, so this one finds nothing and logs the warning
    // exactly once.
    SoundAreaTable::Instance().ForgetSound(loop);
    EXPECT_EQ(LogCount("WARNING (#LO): Remembered sound not found in the DB."), 1);
}

TEST_F(SoundAreaTableTest, BadDistanceTablesAreFatal)
{
    struct Case
    {
        const char* table;
        const char* message;
    };
    // In order: an entry that is no table, an area that is no table, an empty area name and a
    // missing one. The last three messages quote the sound's name as the key. The empty "areas" in
    // the first case is accepted, so the failure comes from 'x'.
    const Case cases[] = {
        {"{{sound_name = 'hum', areas = {}}, 'x'}", "Empty entry within table found"},
        {"{{sound_name = 'hum', areas = {5}}}", "something is wrong in the sound tables at key hum"},
        {"{{sound_name = 'hum', areas = {{area_name = ''}}}}",
         "something is wrong in the sound tables at key hum"},
        {"{{sound_name = 'wind', areas = {{sound_volume = 1}}}}",
         "something is wrong in the sound tables at key wind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(test::FatalMessageOf([&] { Read(c.table); }), c.message);
    }
}

TEST_F(SoundAreaTableTest, VolumesThatAreNoFiniteFloatReadZero)
{
    // In Lua 0/0 gives NaN, and 1e300 is a valid double but far above the largest float, about
    // 3.4e38. 0.25 has an exact float value, which allows the exact comparison below.
    Read(R"lua({{sound_name = "hum", areas = {
        {area_name = "a", sound_volume = 0/0}, {area_name = "b", sound_volume = 1e300},
        {area_name = "c", sound_volume = 0.25}}}})lua");
    const auto& areas = SoundAreaTable::Instance().GetAreas();
    EXPECT_EQ(areas.at("a")[0].volume, 0.0f);
    EXPECT_EQ(areas.at("b")[0].volume, 0.0f);
    EXPECT_EQ(areas.at("c")[0].volume, 0.25f);
}

} // namespace
} // namespace zandor_interactive
