#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

#include <memory>

namespace zandor_interactive {

class CheckBox;
class ItemButton;
class Slider;

// The options: full screen, the system pointer, mute and the volumes of
// sound effects, music and voice, with a Credits button and the version.
// Every change applies at once and goes straight into its store; closing
// the dialog changes nothing further.
//
// The boxes and sliders stand over region sets of the configuration
// ("options_rg_<control>"), which must exist with a picture in their first
// item (fatal naming the set otherwise).
class OptionsContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    OptionsContent();
    ~OptionsContent() override;

    QL50::str GetTitle() const override;
    void SetPosition(const QL50::TPoint& topLeft) override;
    // Makes the controls with the stored values; no handler runs.
    void Build() override;
    void Draw() override;
    void OnMouseMove(const QL50::TPoint& point) override;
    void OnMouseDown(const QL50::TPoint& point) override;
    void OnMouseUp(const QL50::TPoint& point) override;
    void OnMouseLeave() override;
    // Applies the stored full-screen choice again.
    void OnActivate() override;

    void OnFullScreenChanged(CheckBox* box);
    void OnSystemCursorChanged(CheckBox* box);
    void OnMuteChanged(CheckBox* box);
    void OnSoundEffectsChanged(Slider* slider);
    void OnMusicVolumeChanged(Slider* slider);
    void OnVoiceVolumeChanged(Slider* slider);
    void OnCreditsClicked(const std::shared_ptr<ItemButton>& button);

    CheckBox* GetFullScreenBox() const { return m_fullScreen.get(); }
    CheckBox* GetMuteBox() const { return m_mute.get(); }
    CheckBox* GetSystemCursorBox() const { return m_systemCursor.get(); }
    Slider* GetSoundEffectsSlider() const { return m_soundEffects.get(); }
    Slider* GetMusicSlider() const { return m_music.get(); }
    Slider* GetVoiceSlider() const { return m_voice.get(); }

private:
    // The screen rectangle of the picture of the region set's first item.
    QL50::TRect GetControlRect(const QL50::str& regionSet) const;
    template <class Control> void ForEachBox(Control call);
    template <class Control> void ForEachSlider(Control call);

    std::unique_ptr<CheckBox> m_fullScreen;
    std::unique_ptr<CheckBox> m_mute;
    std::unique_ptr<CheckBox> m_systemCursor;
    std::unique_ptr<Slider> m_soundEffects;
    std::unique_ptr<Slider> m_music;
    std::unique_ptr<Slider> m_voice;
};

} // namespace zandor_interactive
