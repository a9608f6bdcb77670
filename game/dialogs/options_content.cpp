/*
 * Builds the options dialog from its configuration and ties each check box and slider to the store
 * behind it. Build places the controls over region sets and loads the stored values before
 * subscribing the handlers; from then on a change runs from the control's Changed event through a
 * handler into the preferences store or the profile manager. SetPosition, Draw and the mouse
 * methods call the base class first and then pass the same call on to the controls, which the base
 * does not know. Full screen is the special case: the display may refuse it, so its box is
 * corrected from the outcome.
 */
#include "game/dialogs/options_content.h"

#include "game/controls/check_box.h"
#include "game/controls/slider.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_preferences_store.h"
#include "game/core/game_version.h"
#include "game/core/profile_manager.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/dialogs/credits_content.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using BoxHandler = ParametricHandler<OptionsContent, CheckBox*>;
using SliderHandler = ParametricHandler<OptionsContent, Slider*>;
using ButtonHandler = ParametricHandler<OptionsContent, const std::shared_ptr<ItemButton>&>;

constexpr int kClickFadeMs = 100;

// Pairs of a text set and the set whose place it is fitted to; Build hands them to FitTexts. The
// Credits text goes by the button's normal picture, the others by a region of their own.
const FittedText kOptionsTexts[] = {
    {"txtcredits", "options_pr_buttoncreditsna"},          {"options_mute", "options_rg_mutesoundstext"},
    {"options_wincursor", "options_rg_windowscursortext"}, {"options_voice", "options_rg_voicevolumetext"},
    {"options_sfx", "options_rg_soundeffectstext"},        {"options_full", "options_rg_fullscreentext"},
    {"options_music", "options_rg_musicvolumetext"},
};

// A kind without a stored volume reads as silent, and is stored so.
float StoredVolume(SoundVolumeTypes kind)
{
    GamePreferencesStore* preferences = GetGamePreferencesStore();
    return preferences != nullptr ? preferences->SoundVolumes().Get()[kind] : 0.0f;
}

bool StoredFullScreen()
{
    ProfileManager* profiles = GetProfileManager();
    return profiles != nullptr && profiles->IsFullScreenPreferred();
}

// What the display shows once there is a window; the stored choice before.
bool ShownFullScreen()
{
    // The platform is asked only when session and platform both exist and the screen mode has been
    // applied; in any other case its answer would say nothing about the player's choice.
    Session* session = GetSession();
    TPlatform* platform = TPlatform::Instance();
    if (session != nullptr && platform != nullptr && session->IsScreenModeApplied())
        return platform->IsFullScreen();
    return StoredFullScreen();
}

// Takes a list because one slider may drive several kinds. Without a preferences store the value
// is dropped.
void SetVolumes(std::initializer_list<SoundVolumeTypes> kinds, float value)
{
    if (GamePreferencesStore* preferences = GetGamePreferencesStore())
        for (SoundVolumeTypes kind : kinds)
            preferences->SetSoundVolume(kind, value);
}

} // namespace

OptionsContent::OptionsContent() : ButtonDialogueTemplate<VisualItemContent>("dialog/kinds/options/")
{
}

// Defaulted here and not in the header, where CheckBox and Slider are only declared: unique_ptr
// needs the complete types to delete them.
OptionsContent::~OptionsContent() = default;

str OptionsContent::GetTitle() const
{
    return GetLocalizedText("options@dlc@title");
}

// Read while building, this is the place before the dialog is positioned; SetPosition adds the
// dialog's corner later through the control's offset.
TRect OptionsContent::GetControlRect(const str& regionSet) const
{
    return GetFirstPictureOfSet(GetItemManager(), regionSet).GetScreenRect();
}

// The controls are made one after another, and a region set that is missing or has no picture is
// fatal at its first use, so the order here decides which set the message names.
void OptionsContent::Build()
{
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    VisualItemSetList regions;
    items.FindSetsWithPrefix(regions, "options_rg_");
    // These sets only lend their places to controls and texts. Disabling them does not stop their
    // rectangles from being read below.
    for (VisualItemSet* set : regions)
        set->SetEnabled(false);

    GamePreferencesStore* preferences = GetGamePreferencesStore();
    // Each control gets its state before its handler is subscribed, so that
    // building changes nothing.
    m_fullScreen = std::make_unique<CheckBox>("full_screen", GetControlRect("options_rg_fullscreencheck"));
    // This is the stored choice, not the display's state. Nothing is applied or written until
    // OnActivate sets the box again with the handler in place.
    m_fullScreen->SetChecked(StoredFullScreen());
    Subscribe(new BoxHandler(this, &OptionsContent::OnFullScreenChanged), m_fullScreen->Changed);

    m_systemCursor =
        std::make_unique<CheckBox>("windows_cursor", GetControlRect("options_rg_windowscursorcheck"));
    m_systemCursor->SetChecked(preferences != nullptr && preferences->UseSystemCursor().Peek());
    Subscribe(new BoxHandler(this, &OptionsContent::OnSystemCursorChanged), m_systemCursor->Changed);

    m_mute = std::make_unique<CheckBox>("mute_sounds", GetControlRect("options_rg_mutesoundscheck"));
    m_mute->SetChecked(preferences != nullptr && preferences->SoundsMuted().Peek());
    Subscribe(new BoxHandler(this, &OptionsContent::OnMuteChanged), m_mute->Changed);

    m_soundEffects =
        std::make_unique<Slider>("sound_effects", GetControlRect("options_rg_soundeffectsslider"));
    // One slider stands for action, reward and ambient sounds but shows the action volume alone.
    // If the stored values differ, they stay so until the slider is moved, which sets them alike.
    m_soundEffects->SetValue(StoredVolume(svtActionSounds));
    Subscribe(new SliderHandler(this, &OptionsContent::OnSoundEffectsChanged), m_soundEffects->Changed);

    m_music = std::make_unique<Slider>("music_volume", GetControlRect("options_rg_musicvolumeslider"));
    m_music->SetValue(StoredVolume(svtMusic));
    Subscribe(new SliderHandler(this, &OptionsContent::OnMusicVolumeChanged), m_music->Changed);

    m_voice = std::make_unique<Slider>("voice_volume", GetControlRect("options_rg_voicevolumeslider"));
    m_voice->SetValue(StoredVolume(svtVoiceOver));
    Subscribe(new SliderHandler(this, &OptionsContent::OnVoiceVolumeChanged), m_voice->Changed);

    FitTexts(items, kOptionsTexts);
    GetButtons().AddTextButton("CreditsButton", true, items, "options_pr_buttoncreditsna",
                               "options_pr_buttoncreditsdown", "options_pr_buttoncreditsmo", str(), str(),
                               str(), new ButtonHandler(this, &OptionsContent::OnCreditsClicked), str());
    items.AdjustTextPosition("txtVersionInfo", "options_rg_versionregion");
    // The version text may be absent from the configuration; then no version is written.
    if (VisualItem* version = GetFirstItemOfSet(items, "txtVersionInfo"))
        version->SetText(Format("VER: %s", kGameVersion));
}

// A slider's travel is kept in screen coordinates, so it has to be worked out again after the
// offset changes; otherwise the knob would still answer at the old place.
void OptionsContent::SetPosition(const TPoint& topLeft)
{
    ButtonDialogueTemplate<VisualItemContent>::SetPosition(topLeft);
    ForEachBox([&](CheckBox& box) { box.offset = topLeft; });
    ForEachSlider([&](Slider& slider) {
        slider.offset = topLeft;
        slider.UpdateTravel();
    });
}

void OptionsContent::Draw()
{
    // The display may change under the open dialog (Alt+Enter, or a switch
    // the display refused): the box shows what is, and asks for nothing.
    if (m_fullScreen)
        m_fullScreen->checked = ShownFullScreen();
    // The base draws first so that the boxes and sliders end up on top of the dialog's pictures.
    ButtonDialogueTemplate<VisualItemContent>::Draw();
    ForEachBox([](CheckBox& box) { box.Draw(); });
    ForEachSlider([](Slider& slider) { slider.Draw(); });
}

void OptionsContent::OnMouseMove(const TPoint& point)
{
    ButtonDialogueTemplate<VisualItemContent>::OnMouseMove(point);
    ForEachBox([&](CheckBox& box) { box.OnMouseMove(point); });
    ForEachSlider([&](Slider& slider) { slider.OnMouseMove(point); });
}

void OptionsContent::OnMouseDown(const TPoint& point)
{
    ButtonDialogueTemplate<VisualItemContent>::OnMouseDown(point);
    ForEachBox([&](CheckBox& box) { box.OnMouseDown(point); });
    ForEachSlider([&](Slider& slider) { slider.OnMouseDown(point); });
}

// The base may run a button's click, and that may let go of this content. The shared pointer keeps
// it alive until the sliders have been released. A drag ends wherever the button is let go, also
// outside the slider.
void OptionsContent::OnMouseUp(const TPoint& point)
{
    const auto keep = weak_from_this().lock();
    ButtonDialogueTemplate<VisualItemContent>::OnMouseUp(point);
    ForEachSlider([](Slider& slider) { slider.dragging = false; });
}

// A release outside the dialog might not arrive here, so leaving ends the drag too. The value
// stays as last set.
void OptionsContent::OnMouseLeave()
{
    ForEachSlider([](Slider& slider) { slider.dragging = false; });
}

// SetChecked raises Changed even if the box already holds that state, so the choice passes through
// OnFullScreenChanged and is stored. With nothing stored and a default of windowed, the first
// showing writes "0".
void OptionsContent::OnActivate()
{
    if (m_fullScreen)
        m_fullScreen->SetChecked(StoredFullScreen());
}

void OptionsContent::OnFullScreenChanged(CheckBox* box)
{
    ProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr)
        return;
    // The request can be refused: asked for a window on a desktop too small for it, the display
    // stays full screen, the preference reads true and the box is ticked again. Using SetChecked
    // for that would call this handler once more.
    profiles->SetFullScreen(box->checked);
    // The preference now holds what the display shows (the request itself
    // while there is no window yet): the box shows the same, telling nobody.
    box->checked = profiles->IsFullScreenPreferred();
}

void OptionsContent::OnSystemCursorChanged(CheckBox* box)
{
    if (GamePreferencesStore* preferences = GetGamePreferencesStore())
        preferences->UseSystemCursor().Get() = box->checked;
    // The game's own flag is set even without a store, so the pointer changes at once either way.
    SetUsesSystemCursor(box->checked);
}

// Only the mute flag changes. The volumes stay stored, so unmuting brings back the same levels.
void OptionsContent::OnMuteChanged(CheckBox* box)
{
    if (GamePreferencesStore* preferences = GetGamePreferencesStore())
        preferences->SetSoundsMuted(box->checked);
}

void OptionsContent::OnSoundEffectsChanged(Slider* slider)
{
    SetVolumes({svtActionSounds, svtRewardSounds, svtAmbient}, slider->value);
}

void OptionsContent::OnMusicVolumeChanged(Slider* slider)
{
    SetVolumes({svtMusic}, slider->value);
}

void OptionsContent::OnVoiceVolumeChanged(Slider* slider)
{
    SetVolumes({svtVoiceOver}, slider->value);
}

// The options stay open beneath the credits and keep their state.
void OptionsContent::OnCreditsClicked(const std::shared_ptr<ItemButton>&)
{
    PlaySoundFromDatabase("button_click2", 1.0f, false, 0, kClickFadeMs);
    // On the surface that shows the options, above them: its Close closes
    // both.
    const std::shared_ptr<CreditsContent> credits = MakeDialogueContent<CreditsContent>();
    PlaySoundFromDatabase("dialog_in", 1.0f, false, 0, kClickFadeMs);
    OpenSubContent(credits);
}

// Control is the type of the callable here, not of a control. Boxes are null until Build has made
// them and are skipped. A new box must join this list, or it is neither moved, drawn nor given the
// mouse.
template <class Control> void OptionsContent::ForEachBox(Control call)
{
    for (CheckBox* box : {m_fullScreen.get(), m_mute.get(), m_systemCursor.get()})
        if (box != nullptr)
            call(*box);
}

// Same rules as ForEachBox. Both templates are defined only in this source file, which is enough
// because they are private and used nowhere else.
template <class Control> void OptionsContent::ForEachSlider(Control call)
{
    for (Slider* slider : {m_soundEffects.get(), m_music.get(), m_voice.get()})
        if (slider != nullptr)
            call(*slider);
}

} // namespace zandor_interactive
