#include "game/surfaces/scene_surfaces.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/core/scene_logic_interface.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kSceneHudSets[] = {"hud_pr_coins1", "hud_pr_coins2", "hud_pr_coins3", "hud_pr_hintbg"};

void ShowHalfAnimation(const char* name)
{
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow(name);
}

// The scene's list of items to find goes into the HUD; a block without an
// active area item leaves the HUD's control as it is.
void SwitchToSceneControl(HudInterface& hud)
{
    if (std::optional<std::shared_ptr<IControl>> control = GetSceneLogicInterface().GetActiveAreaHudControl())
        hud.SwitchControl(*control);
}

} // namespace

void SetUpHudForScene(HudInterface& hud)
{
    hud.SetAdventureFlag(true);
    hud.SetSceneInteractionFlag(true);
    hud.SetJewelCounterVisible(true);
    hud.UpdateScoreCounter();
    ShowHalfAnimation("ScoreCounterVisibility");
    ShowHalfAnimation("JBShardCounterVisibility");
    if (VisualItemManager* items = hud.GetHudItems()) {
        for (const char* name : kSceneHudSets)
            items->GetSet(name, false)->SetEnabled(true);
    }
    hud.UpdateHudCoinsCounter(true, false, true);
    hud.UpdateHintButton(true);
}

AdventureGameplaySurface::AdventureGameplaySurface(const str& root) : ParalaxSurface(root)
{
}

AdventureGameplaySurface::~AdventureGameplaySurface() = default;

bool AdventureGameplaySurface::IsOfKind(int kind) const
{
    return kind == kKind || ParalaxSurface::IsOfKind(kind);
}

void AdventureGameplaySurface::Activate()
{
    ParalaxSurface::Activate();
    SetUpHudForScene(*RequireHud());
}

HiddenObjectGameplaySurface::HiddenObjectGameplaySurface(const str& root) : ParalaxSurface(root)
{
}

HiddenObjectGameplaySurface::~HiddenObjectGameplaySurface() = default;

bool HiddenObjectGameplaySurface::IsOfKind(int kind) const
{
    return kind == kKind || ParalaxSurface::IsOfKind(kind);
}

void HiddenObjectGameplaySurface::OnStart()
{
    ParalaxSurface::OnStart();
    // The first drawing comes while the surface is active beside the HUD;
    // should the HUD have gone meanwhile, there is nothing to switch.
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        SwitchToSceneControl(*hud);
}

void HiddenObjectGameplaySurface::Activate()
{
    ParalaxSurface::Activate();
    std::shared_ptr<HudInterface> hud = RequireHud();
    SetUpHudForScene(*hud);
    SwitchToSceneControl(*hud);
}

} // namespace zandor_interactive
