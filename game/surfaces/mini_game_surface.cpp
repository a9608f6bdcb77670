/*
 * Carries a puzzle from loading its script to paying its reward, while subclasses supply the
 * content. LoadConfig keeps the type script's table, ResetStart asks the subclass to build, and
 * the build comes back through LoadConfigurationTable, which has the subclass read the script and
 * then its visit. That call also sets m_configured, the flag that stops a second build, and stores
 * the end text that Complete runs last. HUD, animations, store and story may each be absent in
 * places, and the steps that need them are then left out.
 */
#include "game/surfaces/mini_game_surface.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_container.h"

#include "game/animation/animation_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/session.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kConfigurationTable = "configuration_table";
const char* const kEndCallback = "lua_on_end";
const char* const kDoneSound = "puzzle_done";
const char* const kScoreCounterAnimation = "ScoreCounterVisibility";
const char* const kRewardAnimation = "JewelRewardEffect";
// Every guide type.
constexpr int kAllGuides = 0;

} // namespace

MiniGameSurface::MiniGameSurface(const str& root) : GameplaySurface(root)
{
}

MiniGameSurface::~MiniGameSurface() = default;

bool MiniGameSurface::IsOfKind(int kind) const
{
    return kind == kKind || GameplaySurface::IsOfKind(kind);
}

void MiniGameSurface::SetVisible(bool show)
{
    GameplaySurface::SetVisible(show);
    if (show)
        OnShown();
    else
        OnHidden();
}

void MiniGameSurface::LoadConfig()
{
    GameplaySurface::LoadConfig();
    if (m_typeName.IsNotEmpty())
        m_typeScript = LoadConfigScript(*this, m_typeName);
}

void MiniGameSurface::ResetStart()
{
    GameplaySurface::ResetStart();
    // Only LoadConfigurationTable sets the flag, so a subclass that never calls it is built again
    // on each entry.
    if (!m_configured)
        BuildVisuals();
}

// Without a story the 0 makes the lookup below ask for "visit0".
int MiniGameSurface::CurrentVisit()
{
    GameFlowManager* flow = GetGameFlowManager();
    return flow != nullptr && flow->GetEpisodeCount() != 0 ? flow->GetCurrentEpisode().GetVisit() : 0;
}

void MiniGameSurface::LoadConfigurationTable()
{
    // Runs before any visit table is looked up, and even without a type script, so implementations
    // must cope with a null GetTypeScriptTable.
    ReadConfiguration();
    std::unique_ptr<TLuaTable> visits = m_typeScript ? m_typeScript->GetTable(kConfigurationTable) : nullptr;
    if (!visits) {
        // The puzzle is built as for a visit without a table.
        if (m_typeName.IsNotEmpty())
            LogWarning("SURFACE",
                       Format("Surface script %s has no %s", m_typeName, str(kConfigurationTable)));
    } else {
        // On the second visit this asks for "visit2". If that table is absent, ReadLevel is not
        // called and the end text stays empty, without a warning.
        m_visitConfiguration = visits->GetTable(Format("visit%d", CurrentVisit()));
        if (m_visitConfiguration) {
            ReadLevel();
            m_endCallback = m_visitConfiguration->GetString(kEndCallback, str());
        }
    }
    m_configured = true;
}

void MiniGameSurface::Activate()
{
    GameplaySurface::Activate();
    // The activation has already made sure of the HUD.
    std::shared_ptr<HudInterface> hud = RequireHud();
    hud->UpdateScoreCounter();
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow(kScoreCounterAnimation);
    hud->SetResetButtonVisible(true);
    hud->SetSkipButtonVisible(true);
    // Every puzzle on a screen of its own can be left as it stands and
    // entered again; a close-up is left by its frame's Close instead.
    if (GetContainerType() == ContainerSlot::kMain)
        hud->SetBackButtonVisible(true);
}

void MiniGameSurface::OnKeyDown(int key, int, bool& handled)
{
    // The codes are those of the capital letters. For other keys, or outside developer mode,
    // handled keeps the value the caller gave it.
    if (key == kRestartKey && IsDeveloperMode()) {
        Restart();
        handled = true;
    } else if (key == kSkipKey && IsDeveloperMode()) {
        Skip();
        handled = true;
    }
}

void MiniGameSurface::OnTimeUp()
{
    Restart();
}

bool MiniGameSurface::OnSolved(bool)
{
    return true;
}

void MiniGameSurface::Skip()
{
    // A skip may come while the puzzle is not active; then there may be no
    // HUD to tell.
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->ResetMinigameButtons();
    GetGameWindowInterface().FinishGuideEntries(kAllGuides);
}

void MiniGameSurface::PlayDoneSound()
{
    PlaySoundFromDatabase(kDoneSound, 1.0f, false, 0, 0);
}

// The reward is added before the end text runs, so a script that reads the jewel count sees the
// new one. The shared pointer held here keeps the HUD alive while PayReward uses it as a raw
// pointer.
void MiniGameSurface::Complete(bool skipped)
{
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (hud)
        hud->ResetMinigameButtons();
    HidePlayButtons();
    GetSceneLogicInterface().ResetAreaGoverningItem(GetName());
    if (!skipped)
        PayReward(hud.get());
    PlayDoneSound();
    // A failing end text is logged by the script; play goes on.
    if (m_endCallback.IsNotEmpty())
        RunGameLuaText(m_endCallback);
}

void MiniGameSurface::HidePlayButtons()
{
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetSkipButtonVisible(false);
        hud->SetResetButtonVisible(false);
        hud->SetBackButtonVisible(false);
    }
}

// The HUD may be null, and the jewels are still paid; without a store nothing is.
void MiniGameSurface::PayReward(HudInterface* hud)
{
    GameStateStore* store = GetGameStateStore();
    if (store == nullptr)
        return;
    const bool jewelBoard = IsOfKind(kJewelBoardKind);
    // Once the game is completed the jewel board is played for fun.
    if (jewelBoard && store->GameCompleted->Peek())
        return;
    // A reference into the store, so the assignment below is what changes the saved count. The HUD
    // must be given the value before that, while it is still the old one.
    unsigned& jewels = store->Jewels->Get();
    if (hud != nullptr)
        hud->SetSecondJewelValue(jewels);
    const unsigned reward = jewelBoard ? kJewelBoardReward : kPuzzleReward;
    // The cap is tested before adding. With a reward of 25 the limit is 999 - 25 = 974: 100
    // becomes 125, while 990 is over the limit and becomes 999.
    jewels = jewels >= kMostJewels - reward ? kMostJewels : jewels + reward;
    OnExtraHook();
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(kRewardAnimation);
}

} // namespace zandor_interactive
