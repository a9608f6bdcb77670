/*
 * Runs the preferences store against the profile, storage and sound managers, with its files in a
 * temporary directory and an engine object that records the volumes it is told. The fixture builds
 * those managers and clears the records; a test then makes the store, which loads the current
 * profile's file at once, so a test that wants certain contents writes them first. Outcomes are
 * read from the stored values, the sound manager, the engine's records and the raw bytes of the
 * saved file. One byte builder serves both as input for loading and as the expected result of
 * saving.
 */
#include "game/core/game_preferences_store.h"

#include "game/core/profile_manager.h"
#include "game/core/sound_test_support.h"
#include "game/core/storage_manager.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace zandor_interactive {
namespace {

using namespace QL50;

// The bytes of a preferences file: the flags and numbers of the premium menu,
// mute and cursor, then the volume map.
std::string PreferencesFile(bool muted, bool cursor, const std::vector<std::pair<int, float>>& volumes,
                            bool unlocked = false, uint32_t tab = 1, uint32_t scroll = 0)
{
    std::string bytes;
    // Values are appended in the host's byte order with no padding between them, so the four-byte
    // tab starts at offset 2, right behind two flags.
    auto put = [&bytes](const void* data, size_t size) {
        bytes.append(static_cast<const char*>(data), size);
    };
    auto putWord = [&put](uint32_t word) { put(&word, 4); };
    bytes.push_back(char(unlocked));
    // The flag for returning to the premium menu, false in every file built here. It must stay in
    // place, or all later offsets shift by one.
    bytes.push_back(0);
    putWord(tab);
    putWord(scroll);
    // Offset 10, after 1 + 1 + 4 + 4 bytes; tests that look at the mute in a saved file index this
    // byte directly.
    bytes.push_back(char(muted));
    bytes.push_back(char(cursor));
    putWord(uint32_t(volumes.size()));
    // Entries are written in the order given and without a range check, so a test can also build a
    // file with a kind such as -1.
    for (const auto& [kind, volume] : volumes) {
        putWord(uint32_t(kind));
        put(&volume, 4);
    }
    return bytes;
}

std::vector<std::pair<int, float>> AllKinds(float volume)
{
    std::vector<std::pair<int, float>> volumes;
    // Ascending order matters: the store saves a std::map, which iterates by key, and the result
    // is compared with it byte for byte.
    for (int kind = 0; kind < kSoundVolumeTypeCount; ++kind)
        volumes.emplace_back(kind, volume);
    return volumes;
}

class GamePreferencesStoreTest : public test::SoundCoreTest
{
protected:
    void SetUp() override
    {
        test::SoundCoreTest::SetUp();
        char pattern[] = "/tmp/zi_preferences_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root + "/user");
        SetFileRoots((m_root + "/user").c_str(), "", "");
        SetSetting(SettingKey::kEncryptionKey, "Tests0123456");
        // Profile switches here open no window.
        SetSetting("defaultfullscreen", "0");
        CreateSession();
        GetSession()->SetScreenModeApplied(true);
        CreateProfileManager();
        CreateStorageManager();
        // The sound manager has to stand before a test makes the store, because loading applies
        // the volumes and the mute to it.
        MakeManager();
        // What the start-up told the engine is not under test.
        engine->groupVolumes.clear();
        engine->masterVolumes.clear();
    }

    void TearDown() override
    {
        // The store goes first, while the managers it saves through and applies its settings to
        // still exist.
        DestroyGamePreferencesStore();
        DestroyExtendedSoundManager();
        DestroyStorageManager();
        DestroyProfileManager();
        test::SoundCoreTest::TearDown();
        ClearSettings();
        ClearFileIndex();
        SetFileRoots("", "", "");
        // With an error code remove_all reports a failure instead of throwing, so a failed cleanup
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    GamePreferencesStore& Make()
    {
        // The reference returned is good until DestroyGamePreferencesStore; a test that destroys
        // the store has to take a new one from here.
        CreateGamePreferencesStore();
        return *GetGamePreferencesStore();
    }
    ExtendedSoundManager& Sound() { return *GetExtendedSoundManager(); }
    ProfileManager& Profiles() { return *GetProfileManager(); }

    std::string ReadUserFile(const std::string& name) const
    {
        // A file that cannot be opened yields an empty string, not an error.
        std::ifstream in(m_root + "/user/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // A file put there by hand: no good copy of an earlier save stands
    // beside it to be taken for the truth.
    void WriteUserFile(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a store made next reads them.
        std::ofstream(m_root + "/user/" + name, std::ios::binary) << bytes;
        std::error_code ignored;
        std::filesystem::remove(m_root + "/user/" + name + ".good", ignored);
    }
    std::string FileOf(int user)
    {
        return std::string(Profiles().GetUserIdentificator(user).c_str()) + "_9.dat";
    }

    // The volume of every kind in the store, the sound manager and the engine.
    void ExpectVolumes(GamePreferencesStore& store, const std::vector<float>& volumes, bool engineSet)
    {
        for (int kind = 0; kind < kSoundVolumeTypeCount; ++kind) {
            SCOPED_TRACE(kind);
            // Peek reads without marking the store for saving, and at throws when a kind is
            // absent, so this also proves that the map holds every kind.
            EXPECT_EQ(store.SoundVolumes().Peek().at(SoundVolumeTypes(kind)), volumes[kind]);
            EXPECT_EQ(Sound().GetKindVolume(kind), volumes[kind]);
            if (engineSet) {
                EXPECT_EQ(engine->groupVolumes.at(kind), volumes[kind]);
            }
        }
    }

    std::string m_root;
};

TEST_F(GamePreferencesStoreTest, TheFirstStartTakesTheSettingsInEffectAndTellsTheEngineOnlyTheMute)
{
    // Pins the game's flag, since a store without a file takes over the cursor choice in effect.
    SetUsesSystemCursor(false);
    GamePreferencesStore& store = Make();
    ExpectVolumes(store, std::vector<float>(7, 0.85f), false);
    EXPECT_TRUE(engine->groupVolumes.empty()) << "every volume equals the sound manager's";
    EXPECT_EQ(engine->masterVolumes, std::vector<float>{1.0f});
    EXPECT_FALSE(store.SoundsMuted().Peek());
    EXPECT_FALSE(store.UseSystemCursor().Peek());
    EXPECT_EQ(store.PremiumContentTab().Peek(), 1u);
    EXPECT_EQ(store.PremiumContentScroll().Peek(), 0u);
    EXPECT_FALSE(store.IsPremiumMenuUnlocked());
    EXPECT_TRUE(store.GetStore().IsDirty()) << "a loaded store is written at the next save";
}

TEST_F(GamePreferencesStoreTest, TheSavedFileIsTheSeventyTwoBytesOfItsLayout)
{
    Make();
    GetStorageManager()->SaveAll();
    const std::string bytes = ReadUserFile("default_9.dat");
    // The fixed part takes 1 + 1 + 4 + 4 + 1 + 1 bytes and the count 4, together 16; seven entries
    // of 8 bytes add 56.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(bytes, PreferencesFile(false, false, AllKinds(0.85f)));
    EXPECT_EQ(bytes.substr(20, 4), std::string("\x9A\x99\x59\x3F", 4)) << "0.85f, little-endian";

    GetGamePreferencesStore()->SetSoundsMuted(true);
    GetGamePreferencesStore()->SetSoundVolume(svtMusic, 0.0f);
    GetGamePreferencesStore()->UnlockPremiumMenu();
    GetStorageManager()->SaveAll();
    const std::string changed = ReadUserFile("default_9.dat");
    ASSERT_EQ(changed.size(), 72u);
    EXPECT_EQ(changed[0], 1);
    EXPECT_EQ(changed[10], 1);
    // Starts at a value that cannot pass for the expected 0.
    float music = -1.0f;
    // Music is kind 1, the second entry: 16 bytes before the map, 8 for the first entry and 4 for
    // its own kind give offset 28.
    std::memcpy(&music, changed.data() + 28, 4);
    EXPECT_EQ(music, 0.0f);
}

TEST_F(GamePreferencesStoreTest, ProfileSwitchesApplyVolumesMuteAndCursorAndANewProfileInheritsThem)
{
    GamePreferencesStore& store = Make();
    // The 0 is a success status, not an index: the second call returns it too, although b is user
    // 1 further down.
    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("a"), 0);
    store.SetSoundVolume(svtMusic, 0.3f);
    store.SetSoundsMuted(true);
    // The stored choice and the game's flag are separate, so both are written, here and again for
    // b.
    store.UseSystemCursor().Get() = true;
    SetUsesSystemCursor(true);

    ASSERT_EQ(Profiles().CreateAndSwitchToNewUser("b"), 0);
    EXPECT_TRUE(store.SoundsMuted().Peek()) << "a new profile starts muted when the game was";
    EXPECT_TRUE(Sound().IsMuted());
    EXPECT_EQ(store.SoundVolumes().Peek().at(svtMusic), 0.3f);
    EXPECT_TRUE(store.UseSystemCursor().Peek());

    store.SetSoundsMuted(false);
    store.SetSoundVolume(svtMusic, 0.9f);
    store.UseSystemCursor().Get() = false;
    SetUsesSystemCursor(false);
    // Forgets what the calls so far told the engine, so that the records below come from the
    // switch alone.
    engine->masterVolumes.clear();
    engine->groupVolumes.clear();

    Profiles().SwitchToUser(0);
    // Music goes from b's 0.9 back to a's 0.3, while the other six are 0.85 in both profiles and
    // cause no call to the engine.
    ExpectVolumes(store, {0.85f, 0.3f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f}, false);
    EXPECT_EQ(engine->groupVolumes, (std::map<int, float>{{1, 0.3f}})) << "only the kind that changed";
    EXPECT_TRUE(Sound().IsMuted());
    EXPECT_EQ(engine->masterVolumes.back(), 0.0f);
    EXPECT_TRUE(UsesSystemCursor());
    EXPECT_EQ(ReadUserFile(FileOf(1))[10], 0) << "b saved unmuted before the switch";
}

TEST_F(GamePreferencesStoreTest, LoadedVolumesAreKeptWithinZeroAndOne)
{
    // NaN lies on neither side of the range, so it cannot be moved to the nearer bound as -0.5 is
    // to 0 and infinity to 1. Kind 0 keeps the 0.85 in effect instead, and is therefore absent
    // from the engine's records below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    WriteUserFile("default_9.dat", PreferencesFile(false, false,
                                                   {{0, nan},
                                                    {1, -0.5f},
                                                    {2, 1.5f},
                                                    {3, 0.4f},
                                                    {4, 1.0f},
                                                    {5, 0.0f},
                                                    {6, std::numeric_limits<float>::infinity()}}));
    GamePreferencesStore& store = Make();
    ExpectVolumes(store, {0.85f, 0.0f, 1.0f, 0.4f, 1.0f, 0.0f, 1.0f}, false);
    EXPECT_EQ(engine->groupVolumes,
              (std::map<int, float>{{1, 0.0f}, {2, 1.0f}, {3, 0.4f}, {4, 1.0f}, {5, 0.0f}, {6, 1.0f}}));
    // Nothing was changed through the store since it loaded; loading alone marks it for this save.
    GetStorageManager()->SaveAll();
    EXPECT_EQ(ReadUserFile("default_9.dat"),
              PreferencesFile(false, false,
                              {{0, 0.85f}, {1, 0.0f}, {2, 1.0f}, {3, 0.4f}, {4, 1.0f}, {5, 0.0f}, {6, 1.0f}}))
        << "the file is mended at the next save";
}

TEST_F(GamePreferencesStoreTest, ASoundKindThatDoesNotExistDamagesTheFile)
{
    // The first number past the last kind, a negative one and the largest int.
    for (int kind : {7, -1, 0x7FFFFFFF}) {
        WriteUserFile("default_9.dat", PreferencesFile(true, false, {{1, 0.5f}, {kind, 0.5f}}));
        // The warnings are counted from here, so each pass must add exactly one of its own.
        const int before = LogCount("WARNING (#STORAGE)");
        GamePreferencesStore& store = Make();
        EXPECT_EQ(LogCount("WARNING (#STORAGE)"), before + 1) << kind;
        EXPECT_TRUE(store.SoundsMuted().Peek()) << "what came before the volumes stays";
        for (const auto& volume : store.SoundVolumes().Peek())
            EXPECT_LT(int(volume.first), kSoundVolumeTypeCount) << kind;
        // Destroying the store can save its file, so this comes before the next pass writes its
        // damaged one.
        DestroyGamePreferencesStore();
    }
}

TEST_F(GamePreferencesStoreTest, MissingKindsLoadAsSilenceAndADamagedFileKeepsWhatItHolds)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<float> volumes;
        bool warned;
    };
    std::string cut = PreferencesFile(true, false, {{0, 0.5f}, {1, 0.6f}, {2, 0.7f}});
    // Three entries make 16 + 24 = 40 bytes, of which 34 remain. That leaves 18 behind a count
    // that calls for 24, while the mute at offset 10 is intact.
    cut.resize(cut.size() - 6);
    const Case cases[] = {
        {"an empty map", PreferencesFile(false, false, {}), std::vector<float>(7, 0.0f), false},
        {"two kinds",
         PreferencesFile(false, false, {{1, 0.5f}, {6, 0.25f}}),
         {0, 0.5f, 0, 0, 0, 0, 0.25f},
         false},
        // A count the bytes left cannot hold fails the map as a whole.
        {"cut in the third entry", cut, std::vector<float>(7, 0.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done before the file is written, so that the previous case's store cannot save over it.
        DestroyGamePreferencesStore();
        WriteUserFile("default_9.dat", c.bytes);
        // Puts back the volumes the previous case changed; the zeros expected below must then come
        // from this load.
        for (int kind = 0; kind < kSoundVolumeTypeCount; ++kind)
            Sound().SetKindVolume(kind, 0.85f);
        GamePreferencesStore& store = Make();
        ExpectVolumes(store, c.volumes, false);
        EXPECT_EQ(store.SoundVolumes().Peek().size(), 7u) << "the missing kinds are added";
        EXPECT_EQ(Logged("default_9.dat"), c.warned);
        if (c.warned) {
            EXPECT_TRUE(store.SoundsMuted().Peek()) << "what was read in full stays";
        }
    }
}

TEST_F(GamePreferencesStoreTest, VolumesAndMuteReachTheEngineOnlyWhenTheyChange)
{
    GamePreferencesStore& store = Make();
    // Making the store already sent the engine a master volume of 1.
    engine->masterVolumes.clear();
    store.SetSoundVolume(svtAmbient, 0.85f);
    EXPECT_TRUE(engine->groupVolumes.empty()) << "the same value changes only the stored map";
    for (SoundVolumeTypes kind : {svtActionSounds, svtRewardSounds, svtAmbient})
        store.SetSoundVolume(kind, 0.5f);
    EXPECT_EQ(engine->groupVolumes, (std::map<int, float>{{0, 0.5f}, {3, 0.5f}, {4, 0.5f}}));
    EXPECT_EQ(Sound().GetKindVolume(2), 0.85f);

    Sound().PlaySoundFromDatabase("click", 1.0f, true, 0, 0);
    store.SetSoundsMuted(true);
    EXPECT_EQ(engine->playbacks.back()->Volume(), 0.0f) << "applied at once";
    // Changes the master volume behind the store's back. Unmuting then has to set exactly 1 rather
    // than return to 0.3, and the playback is heard at its kind's 0.5, not at 0.15.
    GetEngineSoundLayer().SetMasterVolume(0.3f);
    store.SetSoundsMuted(false);
    EXPECT_EQ(engine->masterVolumes, (std::vector<float>{0.0f, 0.3f, 1.0f}));
    EXPECT_FLOAT_EQ(engine->playbacks.back()->Volume(), 0.5f);
}

TEST_F(GamePreferencesStoreTest, ScriptsUnlockThePremiumMenuWhileTheStoreExists)
{
    Make();
    EXPECT_EQ(LuaString("IsPremiumMenuUnlocked()"), "false");
    ASSERT_TRUE(Lua("UnlockPremiumMenu()"));
    EXPECT_EQ(LuaString("IsPremiumMenuUnlocked()"), "true");
    // Deletes the story's files as a new game does, with the store still in memory.
    GetStorageManager()->DeleteUserStoreFiles();
    EXPECT_EQ(LuaString("IsPremiumMenuUnlocked()"), "true") << "a new game keeps the preferences";
    DestroyGamePreferencesStore();
    // Names the global without calling it, so that a withdrawn function reads as nil instead of
    // raising a script error.
    EXPECT_EQ(LuaString("UnlockPremiumMenu"), "nil");
    EXPECT_EQ(LuaString("IsPremiumMenuUnlocked"), "nil");
    // The test never calls SaveAll itself, yet the unlock flag at offset 0 is in the file once the
    // store is gone.
    EXPECT_EQ(ReadUserFile("default_9.dat")[0], 1) << "saved as it went";
}

} // namespace
} // namespace zandor_interactive
