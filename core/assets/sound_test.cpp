/*
 * Follows a sound name from lookup to release: which file it resolves to, which options it
 * carries, how its load ends, and when the cache forgets it. The tests register files in memory,
 * ask for a sound by name and compare its path, load state and cache entry with the expected ones.
 * The second argument of GetSound is the wait: with true the load has ended on return, with false
 * it may still be pending. The loader shares ownership of finished sounds, so a test that needs
 * one gone must make the loader let go as well.
 */
#include "core/assets/sound.h"

#include "core/assets/asset_test_support.h"
#include "core/assets/loader.h"
#include "core/assets/sound_instance.h"
#include "core/assets/sound_test_support.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

using test::EncodeTone;

class SoundAssetTest : public test::SoundTest
{
protected:
    void SetUp() override
    {
        // The base set-up creates m_assets, which the next line dereferences, so it has to run
        // first.
        SoundTest::SetUp();
        InstallSoundFactory(*m_assets);
    }

    const std::string& Tone()
    {
        // Encoded on the first call and kept for the later ones.
        static const std::string tone = EncodeTone(22050, 1, 0.2);
        return tone;
    }

    // Drops the loader's references to what it has loaded. A waited-for
    // load returns once the sound's state is set, a moment before the
    // loader thread lets go of it: that is waited for first.
    void ReleaseFinishedLoads()
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(m_assets->GetLoader().WaitUntilIdle(60000));
        m_assets->ReleaseFinishedLoads();
    }
};

TEST_F(SoundAssetTest, NamesResolveToFilesWithOrWithoutTheirExtension)
{
    AddFile("sounds/click.ogg", Tone());
    // The stored text is "44100 2 100", which the pattern builder reads back as rate, channels and
    // frames.
    AddPattern("sounds/beep.pat", 44100, 2, 100);
    struct Case
    {
        const char* name;
        const char* path;
    };
    // The part after the question mark takes no part in finding the file, so the name with group=2
    // still leads to sounds/click.ogg.
    const Case cases[] = {
        {"sounds/click", "sounds/click.ogg"},
        {"sounds/click.ogg", "sounds/click.ogg"},
        {"sounds/click?group=2", "sounds/click.ogg"},
        {"sounds/beep", "sounds/beep.pat"},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<TSound> sound = TSound::GetSound(c.name, true);
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(std::string(sound->GetName().c_str()), c.path);
        EXPECT_EQ(sound->GetLoadState(), TAsset::kLoaded) << c.name;
    }
}

TEST_F(SoundAssetTest, OptionsSetTheGroupAndTheStorageAndBelongToTheCacheKey)
{
    AddFile("music/theme.ogg", Tone());
    struct Case
    {
        const char* name;
        int group;
        bool inMemory;
    };
    // Options are parted by & or a comma, in either order. A group whose value does not start with
    // a number reads as 0, as "group=" and "group=x3" show, and option names are case-sensitive,
    // so "Inmemory" has no effect.
    const Case cases[] = {
        {"music/theme?group=1&inmemory", 1, true},
        {"music/theme", 0, false},
        {"music/theme?group=", 0, false},
        {"music/theme?Inmemory", 0, false},
        {"music/theme?inmemory,group=12", 12, true},
        {"music/theme?group=x3", 0, false},
    };
    std::vector<std::shared_ptr<TSound>> sounds;
    for (const Case& c : cases) {
        // Without the wait the group and storage must already be right, so they cannot depend on a
        // finished load.
        std::shared_ptr<TSound> sound = TSound::GetSound(c.name, false);
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(sound->GetGroup(), c.group) << c.name;
        EXPECT_EQ(sound->IsInMemory(), c.inMemory) << c.name;
        EXPECT_EQ(m_assets->FindAsset(c.name), sound) << c.name;
        EXPECT_EQ(TSound::GetSound(c.name, true), sound) << c.name;
        // The whole name, options included, is the key: six names for one file must give six
        // sounds. The vector keeps the earlier ones alive, so no address can be reused and pass
        // for a shared sound.
        for (const auto& other : sounds) {
            EXPECT_NE(other, sound) << c.name;
        }
        sounds.push_back(sound);
    }
}

TEST_F(SoundAssetTest, EmptyAndMissingNamesGiveNothingAndLogNothing)
{
    EXPECT_FALSE(TSound::GetSound("", true));
    EXPECT_FALSE(TSound::GetSound("sounds/none", true));
    EXPECT_FALSE(TSound::GetSound("sounds/none?inmemory", false));
    // Checked once after all three calls, so a line logged by any of them fails the test.
    EXPECT_EQ(m_log.Text(), "");
}

TEST_F(SoundAssetTest, AFileOfAnotherFormatResolvesButNeverLoads)
{
    // The explicit length of 16 keeps the four zero bytes; built as a plain C string, the text
    // would end after "RIFF".
    const std::string wave = std::string("RIFF\0\0\0\0WAVEfmt ", 16) + std::string(100, 'w');
    struct Case
    {
        std::vector<std::pair<const char*, std::string>> files;
        const char* path;
        bool loads;
        int oggComplaints;
    };
    // A file with exactly the asked-for name wins over one with .ogg added, even when only the
    // second holds a playable sound. The added name is used only when the exact one is absent, as
    // in the last case.
    const Case cases[] = {
        {{{"voice.wav", wave}}, "voice.wav", false, 0},
        {{{"voice.wav", wave}, {"voice.wav.ogg", Tone()}}, "voice.wav", false, 1},
        {{{"voice.wav.ogg", Tone()}}, "voice.wav.ogg", true, 0},
    };
    for (const Case& c : cases) {
        // The names are withdrawn while m_files still holds the bytes they were registered with.
        for (const auto& file : m_files) {
            RegisterMemoryFile(str(file.first.c_str()), nullptr, 0);
        }
        m_files.clear();
        // The loader keeps finished loads until the main thread lets go.
        ReleaseFinishedLoads();
        for (const auto& file : c.files) {
            AddFile(file.first, file.second);
        }
        // The log runs on from case to case, so the checks below compare against the counts taken
        // here.
        const int before = m_log.Count("TSound Loader: No valid sound file found: voice.wav");
        const int oggBefore = m_log.Count("OGG file could not be opened");
        // Each case asks for the same name. The previous sound went out of scope with its turn and
        // the loader has released it, so the name is resolved afresh.
        const std::shared_ptr<TSound> sound = TSound::GetSound("voice.wav", true);
        ASSERT_TRUE(sound) << c.path;
        EXPECT_EQ(std::string(sound->GetName().c_str()), c.path);
        EXPECT_EQ(sound->GetLoadState(), c.loads ? TAsset::kLoaded : TAsset::kFailed) << c.path;
        EXPECT_EQ(m_log.Count("TSound Loader: No valid sound file found: voice.wav") - before,
                  c.loads ? 0 : 1);
        EXPECT_EQ(m_log.Count("OGG file could not be opened") - oggBefore, c.oggComplaints);
    }
}

TEST_F(SoundAssetTest, AFailedSoundNeverPlaysAndIsLoggedOnce)
{
    MakeManager();
    AddFile("broken.ogg", "not an ogg stream at all");
    const std::shared_ptr<TSound> sound = TSound::GetSound("broken", false);
    ASSERT_TRUE(sound);
    // Both calls need a loaded sound, and each is made three times; the single log line expected
    // below shows that the failure is remembered.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(sound->Play(false, 0.0f));
        EXPECT_EQ(sound->GetDuration(), 0.0f);
    }
    EXPECT_EQ(m_log.Count("TSound Loader: No valid sound file found: broken.ogg"), 1);
    EXPECT_EQ(m_manager->GetPlayingCount(), 0u);
}

TEST_F(SoundAssetTest, TheDurationLoadsTheSoundWhenItMust)
{
    AddFile("pause.ogg", EncodeTone(22050, 1, 1.5));
    const std::shared_ptr<TSound> sound = TSound::GetSound("pause", false);
    ASSERT_TRUE(sound);
    // The sound was requested without waiting, so GetDuration itself has to see the load through
    // before it can answer.
    EXPECT_FLOAT_EQ(sound->GetDuration(), 1.5f);
    EXPECT_EQ(sound->GetLoadState(), TAsset::kLoaded);
}

TEST_F(SoundAssetTest, TheAssetManagerMakesSoundsForSoundFiles)
{
    AddFile("sounds/door.ogg", Tone());
    // The name has no extension and the call states no kind, so the manager must settle on a sound
    // from the file it finds.
    const std::shared_ptr<TAsset> asset = m_assets->LoadAsset("sounds/door?inmemory", true, false);
    ASSERT_TRUE(asset);
    // The static cast below relies on this check.
    ASSERT_TRUE(asset->IsKindOf(TSound::GetClassId()));
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(std::static_pointer_cast<TSound>(asset)->IsInMemory());
    EXPECT_STREQ(asset->GetClassName(), "TSound");
}

TEST_F(SoundAssetTest, AnotherKindCachedUnderTheNameIsNotTakenForASound)
{
    AddFile("ui/click.ogg", Tone());
    const auto other = test::TFakeAsset::Make();
    m_assets->RegisterAsset("ui/click", other, false);
    const std::shared_ptr<TSound> sound = TSound::GetSound("ui/click", true);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetLoadState(), TAsset::kLoaded);
    // The sound has taken over the cache entry that the other asset, still alive here, held
    // before.
    EXPECT_EQ(m_assets->FindAsset("ui/click"), sound);
}

TEST_F(SoundAssetTest, ADeadSoundLeavesTheCache)
{
    AddFile("gone.ogg", Tone());
    std::shared_ptr<TSound> sound = TSound::GetSound("gone?group=3", true);
    ASSERT_TRUE(sound);
    // The test and the loader may both own the sound; the cache entry dies only after both have
    // let go.
    sound.reset();
    ReleaseFinishedLoads();
    EXPECT_FALSE(m_assets->FindAsset("gone?group=3"));
    EXPECT_NE(TSound::GetSound("gone?group=3", true), nullptr);
}

} // namespace
} // namespace QL50
