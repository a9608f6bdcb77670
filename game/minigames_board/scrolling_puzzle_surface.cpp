/*
 * Runs a scene whose parallax layers scroll against a clock. Starting a run takes several steps:
 * Update() picks up the start request, a door animation plays, and only its end sets the run going
 * and the clock to full time. While the run is on, a mouse press in a scene with an area item is
 * stored and handed to the layers by the next Update(). Leave() undoes all of it, so that the next
 * run begins from fresh layers. Requests are kept as flags and carried out in Update(), each once.
 */
#include "game/minigames_board/scrolling_puzzle_surface.h"

#include "game/core/game_window_interface.h"
#include "game/dialogs/chapter_tally_content.h"
#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/scrolling_puzzle_evaluation_content.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/paralax_layer_vector.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/particles_effect.h"
#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/table_readers.h"
#include "game/scene_logic/logical_item_states.h"
#include "game/scene_logic/scene_hud.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kSettingsScript = "scrolling_puzzle_surface";
const char* const kSettingsTable = "scrolling_settings";
const char* const kParalaxScript = "paralax_surface";
const char* const kMapsKey = "paralax_maps";
const char* const kDoorFade = "DoorFadeOut";
const char* const kHideDoor = "SPuHideDoor";
const char* const kHideDoorScene = "sp_underriver";
const char* const kPlacementSuffix = "_startplacement";
const char* const kGoParticles = "particles/message_go.lua";
const char* const kGoSound = "go";
// Used when the settings script, its table or the key "scene_timer" is missing.
constexpr uint32_t kDefaultSceneTimer = 60000;
constexpr uint32_t kGoMs = 2000;
constexpr uint32_t kGoParticleCount = 25;
constexpr int kSkipKey = 'S';

using DoorHandler = ParametricHandler<ScrollingPuzzleSurface, std::shared_ptr<Sequencer>>;

// The door animations of the scene must be there: the puzzle opens and
// closes through them.
std::shared_ptr<KeyedAnimation> DoorAnimation(const char* name)
{
    // Without a manager there is no door to play, and a run would never begin because its start
    // hangs on the door's end; so this is fatal and names the animation.
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr)
        FatalError(Format("There is no animation manager for the animation %s", name));
    return animations->GetAnimation(name, false);
}

} // namespace

// One flag for all surfaces of this class: whichever updates next takes the request and clears it.
bool ScrollingPuzzleSurface::s_startRequested = false;

ScrollingPuzzleSurface::ScrollingPuzzleSurface(const str& root) : SurfaceOfKind(root)
{
}

ScrollingPuzzleSurface::~ScrollingPuzzleSurface()
{
    // The subscribed handler points at this object, and the door's sequencer belongs to the
    // animation and can live longer.
    StopListeningToDoor();
}

void ScrollingPuzzleSurface::LoadConfig()
{
    ParalaxSurface::LoadConfig();
    LoadSettings();
    m_evaluation = MakeDialogueContent<ScrollingPuzzleEvaluationContent>();
    m_info = MakeDialogueContent<InfoContent>();
    m_tally = MakeDialogueContent<ChapterTallyContent>();
}

void ScrollingPuzzleSurface::LoadSettings()
{
    // The defaults are set first, so a missing script or table leaves usable values and a second
    // load keeps nothing from the one before.
    m_sceneTimer = kDefaultSceneTimer;
    m_placingItem = str();
    m_timeUpScript = str();
    std::unique_ptr<TLuaTable> script = LoadConfigScript(*this, kSettingsScript);
    std::unique_ptr<TLuaTable> settings = script ? script->GetTable(kSettingsTable) : nullptr;
    if (!settings)
        return;
    m_sceneTimer = ReadUnsigned(*settings, "scene_timer", kDefaultSceneTimer);
    m_placingItem = settings->GetString("placing_item", str());
    m_timeUpScript = settings->GetString("lua_on_time_up", str());
}

void ScrollingPuzzleSurface::Update()
{
    // The layers move only while a run is on, so the parallax step is
    // left out here.
    GameplaySurface::Update();
    if (m_startPlacementPending) {
        StartPlacement();
        m_startPlacementPending = false;
    }
    // The fade clears m_running, so the layers stand still from here until the door has finished.
    if (s_startRequested) {
        StartDoorFade();
        s_startRequested = false;
    }
    // EndRun() only asks for the block; it comes into force here, on the first update after the
    // run has ended. The end of the next door fade and Deactivate() both lift it.
    if (m_endRequested) {
        if (GameStateStore* store = GetGameStateStore())
            store->MisplacedBlocking->Get() = true;
        m_endRequested = false;
    }
    if (m_running && GetLayers() != nullptr) {
        GetLayers()->Update(false, GetPendingClick());
        // The layers have had the press; an x of -1 keeps the next update from handing it over
        // again.
        SetPendingClick(TPoint(-1, GetPendingClick().y));
    }
}

void ScrollingPuzzleSurface::Activate()
{
    GameplaySurface::Activate();
    // Deactivate() takes the timer mode away but leaves m_running as it is, so a run left in the
    // middle gets its timer back here.
    if (m_running)
        if (GameStateStore* store = GetGameStateStore())
            store->SetTimerMode(kTimerScrolling);
    if (const std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->SetBackButtonVisible(true);
}

void ScrollingPuzzleSurface::OnTimeUp()
{
    // A failing script is logged by the script layer; the scene stays.
    if (m_timeUpScript.IsNotEmpty())
        RunGameLuaText(m_timeUpScript);
}

void ScrollingPuzzleSurface::Deactivate()
{
    GameplaySurface::Deactivate();
    if (GameStateStore* store = GetGameStateStore()) {
        // The block and the timer mode live in the shared game state, where they would go on
        // affecting the next scene.
        store->MisplacedBlocking->Get() = false;
        store->SetTimerMode(kTimerNone);
    }
}

void ScrollingPuzzleSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    // During a run mouse moves are ignored. Otherwise the call goes straight to VisualItemSurface
    // and passes by what the classes between add.
    if (!m_running && !handled)
        VisualItemSurface::OnMouseMove(point, handled);
}

void ScrollingPuzzleSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    // During a run the press is only remembered, and the layers decide in Update() what it hit. A
    // second press before that update replaces the first.
    if (m_running && HasAreaItem()) {
        SetPendingClick(point);
        return;
    }
    GameplaySurface::OnMouseDown(point, handled);
    // OnMouseUp() below does nothing, so a flag still set after the base class has seen the press
    // would not be cleared by the release.
    m_pressFlag = false;
}

void ScrollingPuzzleSurface::OnMouseUp(const TPoint&, bool&)
{
}

void ScrollingPuzzleSurface::OnKeyDown(int key, int, bool& handled)
{
    if (key != kSkipKey || !IsDeveloperMode())
        return;
    const std::shared_ptr<BasicSurface> scene = GetGameWindowInterface().GetMainSurface();
    if (scene && scene->IsOfKind(kKind))
        handled = true;
}

void ScrollingPuzzleSurface::ShowGoParticle()
{
    const TVec3 at(512.0f, 307.0f, 0.0f);
    m_goEffect = CreateParticlesEffect(kGoParticles, at, at, kGoMs, kGoMs, false, str(), 1.0f,
                                       kGoParticleCount, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    PlaySoundFromDatabase(kGoSound, 1.0f, false, 0, 0);
    // Without an effect list the effect is still made and the sound still played; only the adding
    // is left out.
    if (EffectList* effects = GetEffectList())
        effects->AddEffectFront(m_goEffect);
}

void ScrollingPuzzleSurface::StartPlacement()
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // The item is named after the current scene: for "sp_underriver" it is
    // "sp_underriver_startplacement". Its state is set only when it differs, so calling this again
    // changes nothing.
    const str placement = logic.GetCurrentScene() + kPlacementSuffix;
    if (logic.GetLOState(placement) != int(kStateAwaitingItem))
        logic.SetItemState(placement, int(kStateAwaitingItem));
}

void ScrollingPuzzleSurface::StartDoorFade()
{
    m_running = false;
    m_doorFaded = true;
    const std::shared_ptr<Sequencer> door = DoorAnimation(kDoorFade)->GetSequencer();
    // Dropping the earlier subscription first keeps a repeated start from leaving two handlers on
    // the door. Subscribing before Restart() makes sure that the end of the fade is heard.
    StopListeningToDoor();
    Subscribe(new DoorHandler(this, &ScrollingPuzzleSurface::OnDoorFadeFinished), door->Finished);
    m_door = door;
    door->Restart();
}

void ScrollingPuzzleSurface::OnDoorFadeFinished(std::shared_ptr<Sequencer>)
{
    // The handler serves one fade only; when the same door plays again for another reason, no run
    // begins.
    StopListeningToDoor();
    m_running = true;
    // The end of the run before (its clock run out) blocked the scene's
    // objects while the curtain was down; this run's finds count again.
    if (GameStateStore* store = GetGameStateStore())
        store->MisplacedBlocking->Get() = false;
    // A run's clock counts from the full time: the counter that the end of
    // the run before held (or that ran out) goes again.
    if (const std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        if (auto* sceneHud = dynamic_cast<SceneHud*>(hud.get()))
            sceneHud->SetTimeCounterPaused(false);
    if (GameStateStore* store = GetGameStateStore()) {
        store->ScrollingTimerValue->Get() = m_sceneTimer;
        // While the scene is not active the timer mode is left alone; Activate() sets it later,
        // since m_running is already true.
        if (IsActive())
            store->SetTimerMode(kTimerScrolling);
    }
}

void ScrollingPuzzleSurface::StopListeningToDoor()
{
    // The handler passed here is a new one for the same object and method, which is what picks out
    // the one to remove. If the sequencer is already gone there is nothing to unsubscribe from,
    // and after the reset a second call does nothing.
    if (const std::shared_ptr<Sequencer> door = m_door.lock())
        Unsubscribe(new DoorHandler(this, &ScrollingPuzzleSurface::OnDoorFadeFinished), door->Finished);
    m_door.reset();
}

void ScrollingPuzzleSurface::Leave()
{
    // The listening stops before the rest, so that a fade still playing cannot end later and start
    // a run in a scene that has been left.
    StopListeningToDoor();
    StartPlacement();
    ReturnPlacingItem();
    RewindDoor(kDoorFade);
    // Only this scene has the second door animation; asking for it elsewhere would look up an
    // animation that need not exist.
    if (GetName() == kHideDoorScene)
        RewindDoor(kHideDoor);
    if (GetLayers() != nullptr)
        GetLayers()->Update(true, GetPendingClick());
    EndRun();
    // The area is reset last: it chooses the objects its window shows where
    // the layers stand, and the next run starts from their first places.
    // Chosen where they had drifted to, an object off the window at the
    // reset would stay hidden for most of the next run.
    if (HasAreaItem())
        GetSceneLogicInterface().ResetAreaToKindState(GetName());
}

void ScrollingPuzzleSurface::ReturnPlacingItem()
{
    if (m_placingItem.IsEmpty())
        return;
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // A placing item that the scene logic does not know is only logged, and the rest of Leave()
    // still runs. An item already carried is left alone, so its state is not changed a second
    // time.
    if (!logic.HasItem(m_placingItem)) {
        LogWarning("SURFACE",
                   Format("The scrolling puzzle %s has no placing item %s", GetName(), m_placingItem));
        return;
    }
    if (logic.GetItemState(m_placingItem, true) != int(kStateInventoryCarried))
        logic.ChangeItemState(m_placingItem, int(kStateInventoryCarried), true);
}

void ScrollingPuzzleSurface::RewindDoor(const char* animation)
{
    const std::shared_ptr<Sequencer> door = DoorAnimation(animation)->GetSequencer();
    // Seeking to the start shows the door as it was before the fade, and the pause keeps it there
    // until StartDoorFade() restarts it.
    door->Seek(0.0f);
    door->Pause();
}

// The scene goes back to where a first run starts: fresh layers, the full
// time, no timer shown, the HUD's counter held, and no run and no start
// pending.
void ScrollingPuzzleSurface::EndRun()
{
    std::unique_ptr<TLuaTable> script = LoadConfigScript(*this, kParalaxScript);
    LoadLayers(script ? script->GetTable(kMapsKey) : nullptr);
    if (GetLayers() != nullptr)
        GetLayers()->Update(true, GetPendingClick());
    if (GameStateStore* store = GetGameStateStore()) {
        // The stored time goes back to full here as well as at the start of a run, so nothing
        // reads a used-up clock between two runs.
        store->ScrollingTimerValue->Get() = m_sceneTimer;
        store->SetTimerMode(kTimerNone);
    }
    // There may be no HUD, or one that is not a SceneHud; then there is no counter to hold.
    // OnDoorFadeFinished() releases the counter in the same way.
    if (const std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        if (auto* sceneHud = dynamic_cast<SceneHud*>(hud.get()))
            sceneHud->SetTimeCounterPaused(true);
    m_endRequested = true;
    m_running = false;
    m_firstRun = false;
    // A start asked for before the run ended is dropped; otherwise the next update would play the
    // door and begin a run that nobody asked for any more.
    s_startRequested = false;
}

} // namespace zandor_interactive
