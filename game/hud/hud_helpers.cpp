/*
 * Gives the HUD's controls short calls to the window, the animations, the sounds and the current
 * scene, so that they need not test for what is absent. Without an animation manager, a current
 * scene window or a text item, the calls that need one do nothing or answer false. No state is
 * kept here; each call fetches its manager or surface anew.
 */
#include "game/hud/hud_helpers.h"

#include "game/animation/animation_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_window_interface.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_window.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

namespace zandor_interactive::hud {

using namespace QL50;

std::shared_ptr<BasicSurface> MainSurface()
{
    return GetGameWindowInterface().GetMainSurface();
}

bool MainSurfaceIs(int kind)
{
    std::shared_ptr<BasicSurface> main = MainSurface();
    return main && main->IsOfKind(kind);
}

AnimationManager* Animations()
{
    return GetAnimationManager();
}

void ShowHalf(const char* name, bool shown)
{
    if (AnimationManager* animations = Animations()) {
        if (shown)
            animations->PatternHalfAnimShow(name);
        else
            animations->PatternHalfAnimHide(name);
    }
}

bool HalfShown(const char* name)
{
    AnimationManager* animations = Animations();
    // Without a manager every part counts as hidden.
    return animations != nullptr && animations->PatternHalfAnimVisible(name);
}

void Play(const char* name)
{
    PlaySoundFromDatabase(name, 1.0f, false, 0, 0);
}

void TriggerGuides(const str& name)
{
    // Between scenes there may be no sequence or no scene window, and the request is then dropped.
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence != nullptr && sequence->GetSceneWindow() != nullptr)
        sequence->GetSceneWindow()->TriggerGuidesByName(name);
}

void SetText(VisualItemSet* set, const str& text)
{
    // A counter whose set was not found passes null here, so callers need no check of their own.
    VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
    if (item != nullptr && item->GetText() != text)
        item->SetText(text);
}

} // namespace zandor_interactive::hud
