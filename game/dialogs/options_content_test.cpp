// The options: what building and showing them store, each control's handler
// with the stores and the sound layers behind it, the mouse on moved
// controls, the Credits button and content without its control regions.
#include "game/dialogs/credits_content.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/options_content.h"

#include "game/controls/check_box.h"
#include "game/controls/slider.h"
#include "game/core/engine_sound_layer.h"
#include "game/core/fatal_test_support.h"
#include "game/core/script_utilities.h"

#include "core/platform/display_mode.h"
#include "core/platform/platform.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// Where the sample's options put their controls on the screen.
const TPoint kFullScreenBox(314, 256);
// Built at (52,122) and moved by the dialog's corner (262,184): 52 + 262 = 314 and 122 + 184 =
// 306.
const TPoint kMuteBox(314, 306);
const TPoint kCursorBox(314, 356);
const TPoint kCredits(692, 544);
// The height of the slider's row on the screen; a press has to land on the knob to start a drag.
constexpr int kSoundEffectsY = 416;

// Runs the options against real stores and a recording sound engine, so a test can compare the
// control, the stored value and what reached the engine.
class OptionsContentTest : public test::DialogueContentTest
{
protected:
    // The control images are copied into the test's files before any control is made, and the
    // stores exist before the dialogue that works with them.
    void SetUp() override
    {
        test::DialogueContentTest::SetUp();
        for (const char* face :
             {"checkbox/images/checkbox_pr_normal.png", "checkbox/images/checkbox_pr_normalmo.png",
              "checkbox/images/checkbox_pr_checked.png", "checkbox/images/checkbox_pr_checkedmo.png",
              "slider/images/slider_pr_railleft.png", "slider/images/slider_pr_railmiddle.png",
              "slider/images/slider_pr_railright.png", "slider/images/slider_pr_sliderna.png",
              "slider/images/slider_pr_slidermo.png"}) {
            const std::string file = std::string("gui/controls/") + face;
            AddFile(file, test::ContentFile(file));
        }
        stores = std::make_unique<test::StoresScope>();
        dialogue = MakeDialogue();
    }
    // The dialogue and the options go before the stores their handlers write to. The control
    // images are shared by all boxes and sliders and outlive each of them, so they are released by
    // hand before the base takes its part down.
    void TearDown() override
    {
        dialogue.reset();
        options.reset();
        stores.reset();
        CheckBox::ReleaseSharedImages();
        Slider::ReleaseSharedImages();
        test::DialogueContentTest::TearDown();
    }

    // Built and shown as the menus show them: centred, at (262,184).
    void Show()
    {
        // SetContent both positions the options and activates them, so after Show the full-screen
        // choice has already been applied and stored. Making the content alone does neither.
        options = MakeDialogueContent<OptionsContent>();
        dialogue->SetContent(options);
    }
    // The events go straight to the options in screen coordinates, not through the dialogue. The
    // move comes first, as it would with a real pointer.
    void Click(const TPoint& at)
    {
        options->OnMouseMove(at);
        options->OnMouseDown(at);
        options->OnMouseUp(at);
    }
    GamePreferencesStore& Preferences() { return *GetGamePreferencesStore(); }
    // Reads the raw global value, with "absent" as the fallback, so that a choice never stored can
    // be told from a stored "0".
    std::string StoredFullScreen()
    {
        return GetProfileManager()
            ->GetPrefsDB()
            .GetValue("fullscreen", "absent", QL50::TPrefsDB::kGlobals)
            .c_str();
    }
    float Volume(SoundVolumeTypes kind) { return Preferences().SoundVolumes().Get()[kind]; }

    std::unique_ptr<test::StoresScope> stores;
    std::shared_ptr<DialogueSurface> dialogue;
    std::shared_ptr<OptionsContent> options;
};

TEST_F(OptionsContentTest, BuildingShowsTheStoredChoicesAndRunsNoHandler)
{
    Preferences().SetSoundsMuted(true);
    Preferences().UseSystemCursor().Get() = true;
    Preferences().SetSoundVolume(svtMusic, 0.25f);
    // Taken after the preferences are set, because setting them reaches the engine too. Any
    // handler run by the building would add a master call or change a group volume.
    const size_t masterCalls = engine->masterVolumes.size();
    const auto groups = engine->groupVolumes;
    options = MakeDialogueContent<OptionsContent>();
    EXPECT_TRUE(options->GetMuteBox()->checked);
    EXPECT_TRUE(options->GetSystemCursorBox()->checked);
    EXPECT_FLOAT_EQ(options->GetMusicSlider()->value, 0.25f);
    EXPECT_FLOAT_EQ(options->GetSoundEffectsSlider()->value, kDefaultKindVolume);
    EXPECT_EQ(engine->masterVolumes.size(), masterCalls);
    EXPECT_EQ(engine->groupVolumes, groups);
    EXPECT_EQ(StoredFullScreen(), "absent") << "nothing stored before the options are shown";
    EXPECT_EQ(options->GetTitle(), QL50::str("options@dlc@title"));
}

TEST_F(OptionsContentTest, WithoutAStoredChoiceTheFullScreenBoxShowsTheDefaultSettingAsTheDisplayShowsIt)
{
    struct Case
    {
        const char* setting; // "defaultfullscreen", or empty for none
        bool windowFits;     // whether the desktop has room for the window
        bool checked;
        const char* stored;
    };
    // In the last case a window is asked for on a desktop of 800 by 600. The display refuses, so
    // the box is ticked and "1" is stored although the setting says "0".
    const Case cases[] = {
        {"0", true, false, "0"},
        {"", true, true, "1"},
        {"1", true, true, "1"},
        // The display cannot show the window: the refused switch is not
        // kept as the choice.
        {"0", false, true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("defaultfullscreen '") + c.setting +
                     (c.windowFits ? "'" : "', small desktop"));
        // The setting and the desktop size must be in place before the new stores are made, since
        // those read them on opening the window. Fresh stores also keep the choice stored by one
        // case out of the next.
        QL50::SetSetting("defaultfullscreen", c.setting);
        QL50::OverrideDesktopSize(c.windowFits ? 1920 : 800, c.windowFits ? 1080 : 600);
        // The profiles open the window as the game starts.
        stores.reset();
        stores = std::make_unique<test::StoresScope>();
        Show();
        EXPECT_EQ(options->GetFullScreenBox()->checked, c.checked);
        EXPECT_EQ(QL50::TPlatform::Instance()->IsFullScreen(), c.checked);
        EXPECT_EQ(StoredFullScreen(), c.stored) << "showing applies the choice once";
    }
    // Both values are global and outlast the fixture, so they are put back for the tests that
    // follow.
    QL50::OverrideDesktopSize(0, 0);
    QL50::SetSetting("defaultfullscreen", "");
}

TEST_F(OptionsContentTest, TheSoundEffectsSliderSetsEffectsRewardsAndAmbienceAlike)
{
    Show();
    Slider& slider = *options->GetSoundEffectsSlider();
    ASSERT_GT(slider.travelLength, 0.0f);
    // The middle of the travel, where the value should be about 0.5. Cutting the position to a
    // whole pixel shifts it slightly, hence the tolerance, and the stores are compared with the
    // slider's own value instead of 0.5.
    const float half = slider.travelStart + slider.travelLength / 2.0f;
    options->OnMouseDown(TPoint(int(slider.KnobX()), kSoundEffectsY));
    options->OnMouseMove(TPoint(int(half), kSoundEffectsY));
    options->OnMouseUp(TPoint(int(half), kSoundEffectsY));
    const float value = slider.value;
    EXPECT_NEAR(value, 0.5f, 0.01f);
    for (SoundVolumeTypes kind : {svtActionSounds, svtRewardSounds, svtAmbient}) {
        EXPECT_FLOAT_EQ(Volume(kind), value) << kind;
        EXPECT_FLOAT_EQ(engine->groupVolumes[kind], value) << kind;
    }
    // The other two sliders' kinds must keep their default, which shows that the handler writes no
    // more than its own list.
    EXPECT_FLOAT_EQ(Volume(svtMusic), kDefaultKindVolume);
    EXPECT_FLOAT_EQ(Volume(svtVoiceOver), kDefaultKindVolume);
}

TEST_F(OptionsContentTest, MuteSilencesTheMasterAndKeepsTheVolumes)
{
    Show();
    Click(kMuteBox);
    EXPECT_TRUE(Preferences().SoundsMuted().Peek());
    // Muting acts on the master volume, so the music volume checked next is still the default
    // while nothing is heard.
    EXPECT_FLOAT_EQ(engine->masterVolumes.back(), 0.0f);
    EXPECT_FLOAT_EQ(Volume(svtMusic), kDefaultKindVolume);
    Click(kMuteBox);
    EXPECT_FALSE(Preferences().SoundsMuted().Peek());
    EXPECT_FLOAT_EQ(engine->masterVolumes.back(), 1.0f);
}

// The box has two effects, the stored preference and the flag the game reads; both are checked
// after ticking. The second click also leaves the global flag off.
TEST_F(OptionsContentTest, TheSystemPointerBoxSetsTheStoreAndTheGamesFlag)
{
    Show();
    Click(kCursorBox);
    EXPECT_TRUE(Preferences().UseSystemCursor().Peek());
    EXPECT_TRUE(UsesSystemCursor());
    Click(kCursorBox);
    EXPECT_FALSE(UsesSystemCursor());
}

TEST_F(OptionsContentTest, ABoxTogglesAtItsPlaceOnTheScreenNotWhereItWasBuilt)
{
    Show();
    ASSERT_EQ(options->GetMuteBox()->width, 24) << "the content's face";
    // The box is 24 wide and the dialog moved it 262 to the right, so no point can lie in both the
    // old and the new place. A tick here would mean that the offset was ignored.
    Click(TPoint(52, 122)); // the mute box's place before the dialog centred it
    EXPECT_FALSE(options->GetMuteBox()->checked);
    Click(kMuteBox);
    EXPECT_TRUE(options->GetMuteBox()->checked);
}

TEST_F(OptionsContentTest, ReleasingOutsideOrLeavingEndsTheDrag)
{
    // Each pass shows newly made options, so the second starts without a drag left over from the
    // first.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leave" : "release outside");
        Show();
        Slider& slider = *options->GetMusicSlider();
        // The music slider's row, 50 below that of the sound effects.
        const int y = 466;
        options->OnMouseDown(TPoint(int(slider.KnobX()), y));
        ASSERT_TRUE(slider.dragging);
        if (leave)
            options->OnMouseLeave();
        else
            options->OnMouseUp(TPoint(900, 700));
        // Read once the drag should be over. The move to the start of the travel would pull the
        // value down if the slider still followed the pointer.
        const float value = slider.value;
        options->OnMouseMove(TPoint(int(slider.travelStart), y));
        EXPECT_FALSE(slider.dragging);
        EXPECT_FLOAT_EQ(slider.value, value);
    }
}

TEST_F(OptionsContentTest, CreditsPlayTheClickAndOpenAboveTheOptionsWhichKeepTheirState)
{
    Show();
    Click(kMuteBox);
    // Counted just before the click on Credits, so that sounds played earlier do not matter.
    // Exactly one more is expected.
    const int clicks = Played("sounds/click2.ogg");
    Click(kCredits);
    EXPECT_EQ(Played("sounds/click2.ogg"), clicks + 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<CreditsContent>(dialogue->GetCurrentContent()));
    // The credits are on top and the options still beneath them, not replaced.
    EXPECT_EQ(dialogue->GetContents().size(), 2u);
    EXPECT_TRUE(options->GetMuteBox()->checked);
}

TEST_F(OptionsContentTest, AControlRegionThatIsMissingOrHasNoPictureIsFatalNamingTheSet)
{
    // The first configuration has only the full-screen region, so Build gets past that box and
    // stops at the next one it makes, the system pointer's. In the second the full-screen set
    // exists but its item has no picture, which gives the other message.
    const struct
    {
        const char* data;
        const char* message;
    } cases[] = {
        {"return { content_items = SampleKit.Items({ SampleKit.Region('options_rg_fullscreencheck', 40, 60, "
         "24, 24) "
         "}) }",
         "Set with name 'options_rg_windowscursorcheck' not found"},
        {"return { content_items = SampleKit.Items({ { name = 'options_rg_fullscreencheck' } }) }",
         "Set with name 'options_rg_fullscreencheck' has no picture"},
    };
    for (const auto& c : cases) {
        AddDialog("options", c.data);
        // Making the content already builds it, so the fatal error comes without showing anything.
        EXPECT_EQ(test::FatalMessageOf([] { MakeDialogueContent<OptionsContent>(); }), c.message);
    }
}

} // namespace
} // namespace zandor_interactive
