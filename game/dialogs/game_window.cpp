/*
 * Hosts a play session in one window and offers free functions that show dialogs over it. Init
 * connects a guide manager, a scene sequence and an effect list, OnTimer drives them along with
 * the surfaces, and input passes through this class before it reaches the surfaces. The
 * constructor records the window in g_instance, through which the free functions find it; the
 * dialog openers check it before asking for the current window, which may be the pause window
 * instead. Leaving runs from the session's exit event through OnExitGame to OnExitFadeFinished,
 * which posts the quit message.
 */
#include "game/dialogs/game_window.h"
#include "game/dialogs/pause_window.h"

#include "game/dialogs/chapter_tally_content.h"
#include "game/dialogs/credits_content.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/options_content.h"
#include "game/dialogs/rules_content.h"
#include "game/dialogs/score_content.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/storage_manager.h"
#include "game/effects/black_out.h"
#include "game/effects/item_picks.h"
#include "game/hud/hud_surface.h"
#include "game/hud/inventory_container_hud_drawer.h"
#include "game/inventory/inventory_entry.h"
#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/guide_manager_interface.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_states.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/flash_surface.h"
#include "game/surfaces/image.h"

#include "core/assets/flash_host.h"
#include "core/assets/movie_host_reserve.h"
#include "core/platform/format.h"
#include "core/script/script.h"
#include "core/script/window_manager.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

GameWindow* g_instance = nullptr;

constexpr const char* kGameWindowScript = "scripts/window/game_window.lua";
constexpr uint32_t kExitFadeMs = 1000;
// 100 ms more than the fade it is added with, whose end is the one that starts the quit.
constexpr uint32_t kExitHoldMs = 1100;

} // namespace

TWindow* GameWindow::Create()
{
    return new GameWindow();
}

TClassId GameWindow::GetClassId()
{
    // The address of Create serves as the id: it is unique to this class and needs no table of
    // numbers.
    return reinterpret_cast<TClassId>(&GameWindow::Create);
}

GameWindow* GameWindow::GetInstance()
{
    return g_instance;
}

GameWindow::GameWindow()
{
    g_instance = this;
    // The game answers the host's close request with its own question,
    // which runs in the window script's thread.
    if (TWindowManager* manager = GetWindowManager())
        manager->SetScriptThreadKeptOnClose(true);
    // Only the handlers for surface switches are set up here; the sequence, guides and effects
    // stay null until Init, which is why other methods test them.
    if (AnimationManager* animations = GetAnimationManager())
        Subscribe(new ParametricHandler<AnimationManager, std::shared_ptr<BasicSurface>>(
                      animations, &AnimationManager::OnSurfaceSwitch),
                  GetSurfaceContainer().SurfaceSwitchedInEvent);
    // After the animation states are recorded, so that they are saved too.
    Subscribe(new ParametricHandler<GameWindow, std::shared_ptr<BasicSurface>>(
                  this, &GameWindow::OnSurfaceSwitchedIn),
              GetSurfaceContainer().SurfaceSwitchedInEvent);
}

// Takes the window apart in a fixed order: handlers off first, then the closing event, then the
// owned parts. Listeners to that event still find the window through GetInstance, with its
// sequence, guides and effects alive.
GameWindow::~GameWindow()
{
    ClockScope clock(kGameClock);
    if (AnimationManager* animations = GetAnimationManager())
        Unsubscribe(new ParametricHandler<AnimationManager, std::shared_ptr<BasicSurface>>(
                        animations, &AnimationManager::OnSurfaceSwitch),
                    GetSurfaceContainer().SurfaceSwitchedInEvent);
    Unsubscribe(new ParametricHandler<GameWindow, std::shared_ptr<BasicSurface>>(
                    this, &GameWindow::OnSurfaceSwitchedIn),
                GetSurfaceContainer().SurfaceSwitchedInEvent);
    Session* session = GetSession();
    // The flag is set only when Init really subscribed, so a window destroyed without Init, or set
    // up without a session, removes nothing here.
    if (m_listensForExit && session != nullptr)
        Unsubscribe(new SimpleHandler<GameWindow>(this, &GameWindow::OnExitGame), session->ExitEvent);
    if (m_exitFade)
        Unsubscribe(new ParametricHandler<GameWindow, std::shared_ptr<Sequencer>>(
                        this, &GameWindow::OnExitFadeFinished),
                    m_exitFade->Finished);
    if (session != nullptr)
        FireSimple(session->GameWindowClosedEvent);
    if (m_sequence) {
        // The current sequence is a shared pointer-like setting that does not own its target; it
        // is cleared before the sequence dies, but only if it still points to this one.
        if (GetCurrentSequence() == m_sequence.get())
            SetCurrentSequence(nullptr);
        m_sequence.reset();
    }
    m_effects.reset();
    // Must follow the sequence, whose events hold handlers with a bare pointer to this guide
    // manager.
    m_guides.reset();
    // The latest window constructed is the registered one. If another has taken over since, its
    // registration and its hold on the script thread are left alone.
    if (g_instance == this) {
        g_instance = nullptr;
        if (TWindowManager* manager = GetWindowManager())
            manager->SetScriptThreadKeptOnClose(false);
    }
    m_heldItem.reset();
}

void GameWindow::OnSurfaceSwitchedIn(std::shared_ptr<BasicSurface> surface)
{
    // Only a new main screen is a point to save at; a dialogue or the HUD switching in is ignored,
    // and so is an empty pointer.
    if (!surface || surface->GetContainerType() != ContainerSlot::kMain)
        return;
    if (StorageManager* storage = GetStorageManager())
        storage->SaveProgress();
}

const char* GameWindow::GetClassName() const
{
    return "GameWindow";
}

bool GameWindow::IsKindOf(TClassId id) const
{
    // The base class is asked as well, so the id of any class BasicWindow accepts is also true for
    // a game window.
    return id == GetClassId() || BasicWindow::IsKindOf(id);
}

bool GameWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

// The order matters throughout. The sequence becomes current and learns its scene window before
// the global script loads, and the surfaces are built before the sequence starts. The effect list
// comes after that start, so code running during it finds m_effects null.
void GameWindow::Init(const TWindowStyle& style)
{
    ClockScope clock(kGameClock);
    m_guides = CreateGuideManager(GetSurfaceContainer());
    m_sequence = std::make_unique<PuzzleLogicalSequence>();
    SetCurrentSequence(m_sequence.get());
    m_sequence->SetSceneWindow(this);
    m_sequence->LoadGlobalScript();
    BasicWindow::Init(style);
    m_sequence->Start();
    m_effects = std::make_unique<EffectList>();
    m_guides->LoadGuides("hud");
    // Needs both the guide manager and the sequence, so it can come no earlier than their
    // creation; here the guides for "hud" are loaded too.
    ListenToTheSequenceForGuides();
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<GameWindow>(this, &GameWindow::OnExitGame), session->ExitEvent);
        m_listensForExit = true;
    }
}

void GameWindow::Draw()
{
    ClockScope clock(kGameClock);
    BasicWindow::Draw();
}

// Connects four sequence events to the guides. A wrong placement passes two items, a state change
// or an item click passes one, and a clickable passes only its name.
void GameWindow::ListenToTheSequenceForGuides()
{
    // The sequence goes before the guide manager, taking these with it.
    GuideManagerInterface* guides = m_guides.get();
    Subscribe(new Parametric2Handler<GuideManagerInterface, LogicalItem*, LogicalItem*>(
                  guides, &GuideManagerInterface::OnMisplaced),
              m_sequence->wrongPlacement);
    Subscribe(new ParametricHandler<GuideManagerInterface, LogicalItem*>(
                  guides, &GuideManagerInterface::OnLogicalItem),
              m_sequence->itemStateChanged);
    Subscribe(new ParametricHandler<GuideManagerInterface, LogicalItem*>(
                  guides, &GuideManagerInterface::OnPlacementClicked),
              m_sequence->itemClicked);
    Subscribe(
        new ParametricHandler<GuideManagerInterface, str>(guides, &GuideManagerInterface::OnClickableClicked),
        m_sequence->clickableClicked);
}

bool GameWindow::OnTimer()
{
    ClockScope clock(kGameClock);
    if (m_guides)
        m_guides->Update();
    if (m_effects)
        m_effects->Update();
    GetSurfaceContainer().Update();
    // The sequence goes last, so what it changes in this tick reaches the guides, effects and
    // surfaces at their next update.
    if (m_sequence)
        m_sequence->Update();
    return true;
}

bool GameWindow::OnMouseDown(const TPoint& point)
{
    ClockScope clock(kGameClock);
    if (m_inputLocked)
        return false;
    // The index moves before the write, so it names the newest press afterwards. It starts at 0:
    // the first press goes to slot 1, the ninth to slot 9, the tenth wraps to slot 0 and the
    // eleventh overwrites slot 1. Presses refused by the lock are not recorded.
    m_historyIndex = (m_historyIndex + 1) % kMouseDownHistorySize;
    m_history[m_historyIndex] = point;
    return GetSurfaceContainer().OnMouseDown(point);
}

bool GameWindow::OnExtendedMouseEvent(const TPoint& point, int kind)
{
    ClockScope clock(kGameClock);
    if (m_inputLocked)
        return false;
    return BasicWindow::OnExtendedMouseEvent(point, kind);
}

bool GameWindow::OnMouseUp(const TPoint& point)
{
    ClockScope clock(kGameClock);
    if (m_inputLocked)
        return false;
    return BasicWindow::OnMouseUp(point);
}

bool GameWindow::OnMouseMove(const TPoint& point)
{
    ClockScope clock(kGameClock);
    // Recorded even while input is locked, since the held item is drawn at this point and flies
    // back from it.
    m_lastMousePosition = point;
    return BasicWindow::OnMouseMove(point);
}

bool GameWindow::OnMouseLeave()
{
    ClockScope clock(kGameClock);
    return BasicWindow::OnMouseLeave();
}

bool GameWindow::OnKeyDown(int key, int modifiers)
{
    ClockScope clock(kGameClock);
    return BasicWindow::OnKeyDown(key, modifiers);
}

bool GameWindow::OnKeyUp(int key)
{
    ClockScope clock(kGameClock);
    if (key != kEscapeKey)
        return false;
    // Escape counts as handled in both cases, but nothing opens. TakeEscapePress is asked first,
    // so it runs whether or not a movie is the main screen.
    if (!TakeEscapePress() || IsMainSurfaceFlash())
        return true;
    // A dialogue on top uses up the key; the pause window opens only when there is none, and the
    // session's pause event fires after it.
    if (CancelTopDialogue(GetSurfaceContainer()))
        return true;
    OpenPauseWindow(true);
    if (Session* session = GetSession())
        FireSimple(session->PauseEvent);
    return true;
}

str GameWindow::GetFirstSurfaceName() const
{
    Session* session = GetSession();
    return session != nullptr ? session->GetStartSurfaceName() : str();
}

void GameWindow::RenderSurfaces()
{
    ClockScope clock(kGameClock);
    GetSurfaceContainer().Render();
    DrawHeldItem();
    // Drawn after the held item, so effects cover the cursor's picture as well as the surfaces.
    if (m_effects) {
        m_effects->PreDraw();
        m_effects->Draw();
    }
}

void GameWindow::SetInputLocked(bool locked)
{
    m_inputLocked = locked;
}

bool GameWindow::IsInputLocked() const
{
    return m_inputLocked;
}

void GameWindow::SetHeldItem(std::shared_ptr<InventoryEntry> item, bool flyBack)
{
    ClockScope clock(kGameClock);
    // A new item simply replaces the old one: flyBack is ignored, the old item does not fly, and
    // the drawing offset stays as it was. Only letting go resets the offset.
    if (item) {
        m_heldItem = std::move(item);
        return;
    }
    m_heldItemOffset = TVec2(0.0f, 0.0f);
    // Has to run before the reset below, as the flight needs the entry's name and icon.
    if (m_heldItem && flyBack)
        FlyHeldItemBack(m_heldItem);
    m_heldItem.reset();
}

void GameWindow::FlyHeldItemBack(const std::shared_ptr<InventoryEntry>& entry)
{
    // Only an item that went back into the inventory flies there.
    PuzzleLogicalBlock* block = m_sequence ? m_sequence->GetCurrentBlock() : nullptr;
    // The entry and the scene item are matched by name within the current block. No sequence, no
    // block or no such item means no flight.
    LogicalItem* item = block != nullptr ? block->FindItem(entry->GetName()) : nullptr;
    if (item == nullptr || item->GetState() != kStateInventoryCarried || !m_effects)
        return;
    const auto hud = std::dynamic_pointer_cast<HudSurface>(
        GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kHud, true));
    const std::shared_ptr<InventoryContainerHudDrawer> bar = hud ? hud->GetInventoryDrawer() : nullptr;
    Image* picture = entry->GetStandardIcon();
    // An entry the bar does not draw has no place to fly to.
    if (!bar || bar->FindDrawer(entry) == nullptr || picture == nullptr)
        return;
    // A negative x stands for no place on the bar. Otherwise the fraction is cut off for the
    // target: a place of (312.7, 540.2) becomes (312, 540).
    const TVec2 place = bar->GetEntryPivot(entry);
    if (place.x < 0)
        return;
    const TVec2 from(float(m_lastMousePosition.x), float(m_lastMousePosition.y));
    m_effects->AddEffectFront(std::make_shared<SimplePick>(
        *picture, from, str(), false, int(std::trunc(place.x)), int(std::trunc(place.y))));
    // The bar is brought into view so that the picture has a visible place to land.
    hud->SetInventoryShown(true);
    // The bar leaves the entry's place empty until the picture lands there.
    entry->SetDisplayState(InventoryEntry::kHidden);
    // The queued script call shows the entry again after kHeldItemFlightMs, 2000 ms. It undoes the
    // kHidden state set above, so the two steps belong together.
    if (ScriptHelper* helper = m_sequence->GetScriptHelper())
        helper->QueueDelayedLuaCall(FormatShowHudEntryCall(entry->GetName()), kHeldItemFlightMs, "hud", 0,
                                    str());
}

void GameWindow::SetHeldItemOffset(const TVec2& offset)
{
    m_heldItemOffset = offset;
}

std::shared_ptr<InventoryEntry> GameWindow::GetHeldItem() const
{
    return m_heldItem;
}

const GameWindow::MouseDownHistory& GameWindow::GetMouseDownHistory() const
{
    return m_history;
}

TPoint GameWindow::GetLastMousePosition() const
{
    return m_lastMousePosition;
}

void GameWindow::DrawHeldItem()
{
    // Nothing held and an entry without a large icon both end in null, and then nothing is drawn.
    Image* picture = m_heldItem ? m_heldItem->GetLargeIcon() : nullptr;
    if (picture == nullptr)
        return;
    // The offset is added to the pointer: with the pointer at (400, 300) and an offset of (-20,
    // 10) the picture is drawn at (380, 310).
    const TVec2 at(float(m_lastMousePosition.x) + m_heldItemOffset.x,
                   float(m_lastMousePosition.y) + m_heldItemOffset.y);
    picture->DrawAt(TVec2(1.0f, 1.0f), at, 1.0f, 0.0f, 0);
}

void GameWindow::TriggerGuidesByName(const str& name)
{
    ClockScope clock(kGameClock);
    if (!m_guides)
        return;
    // The name is a parameter kept by the manager, so it is set before the two triggers that read
    // it and emptied afterwards, or a later trigger would still see it.
    m_guides->SetTriggerParameter(name);
    m_guides->FireTrigger(GuideManagerInterface::kNameTrigger);
    m_guides->FireTrigger(GuideManagerInterface::kRelativeTimeTrigger);
    m_guides->SetTriggerParameter(str());
}

void GameWindow::OnExitGame()
{
    ClockScope clock(kGameClock);
    // The exit event is subscribed to only at the end of Init, after the effect list has been
    // made.
    if (!m_effects)
        return;
    const TColor black(0.0f, 0.0f, 0.0f, 0.0f);
    std::shared_ptr<BlackOut> fade = CreateBlackOut(kExitFadeMs, str(), 0, black);
    m_effects->AddEffect(fade);
    m_effects->AddEffect(CreateBlackOut(kExitHoldMs, str(), 0, black));
    // Kept as a member so that the destructor can remove the handler from the same sequencer. Only
    // the first fade is listened to.
    m_exitFade = fade->GetSequencer();
    if (m_exitFade)
        Subscribe(new ParametricHandler<GameWindow, std::shared_ptr<Sequencer>>(
                      this, &GameWindow::OnExitFadeFinished),
                  m_exitFade->Finished);
}

void GameWindow::OnExitFadeFinished(std::shared_ptr<Sequencer>)
{
    ClockScope clock(kGameClock);
    // The exit request is checked again when the fade ends; if it no longer stands, the game goes
    // on.
    if (!ExitRequested())
        return;
    // Modal windows are popped down to the game window's script before the quit message is posted.
    if (TWindowManager* manager = GetWindowManager())
        manager->PopModalUntil(kGameWindowScript);
    if (TScript* script = GetGameScript())
        script->DoLuaString("PostMessage( CreateNamedMessage( kQuitNow, \"Quit\" ) )");
}

BasicWindow& GetCurrentWindow()
{
    // The pause window takes precedence, so dialogs opened while paused appear on it and not on
    // the game window.
    if (PauseWindow::Instance != nullptr)
        return *PauseWindow::Instance;
    GameWindow* window = GameWindow::GetInstance();
    if (window == nullptr)
        FatalError("Strange - we don't have any window!");
    return *window;
}

int32_t GetTopSurfaceType(const SurfaceContainer& container)
{
    const std::shared_ptr<BasicSurface> top = container.GetTopSurface();
    // Callers must pass a container that has an active surface; there is no "none" result to test
    // for.
    if (!top)
        FatalError("Can not locate surface by pointer");
    return container.GetSurfaceType(top, false);
}

bool CancelTopDialogue(const SurfaceContainer& container)
{
    if (GetTopSurfaceType(container) != ContainerSlot::kDialogue)
        return false;
    // From here on the answer is true whatever is found, because a dialogue is on top and the key
    // must not go on to open the pause window.
    const std::shared_ptr<DialogueSurface> dialogue = GetDialogueSurface(container);
    if (!dialogue)
        return true;
    // The content decides what cancelling means; the surface is closed directly only when it has
    // no content to ask.
    if (const std::shared_ptr<DialogueSurfaceContent> content = dialogue->GetCurrentContent())
        content->Cancel();
    else
        dialogue->Close();
    return true;
}

std::shared_ptr<BasicSurface> GetMainSurface()
{
    GameWindow* window = GameWindow::GetInstance();
    if (window == nullptr)
        return nullptr;
    return window->GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kMain, false);
}

bool IsDialogueOnTop()
{
    GameWindow* window = GameWindow::GetInstance();
    // Looks at the game window alone, so a dialogue shown on the pause window does not count.
    return window != nullptr && GetTopSurfaceType(window->GetSurfaceContainer()) == ContainerSlot::kDialogue;
}

void TriggerGuidesByName(const str& name)
{
    if (GameWindow* window = GameWindow::GetInstance())
        window->TriggerGuidesByName(name);
}

bool IsMainSurfaceFlash()
{
    const std::shared_ptr<BasicSurface> main = GetMainSurface();
    return main && main->IsOfKind(FlashSurface::kKind);
}

namespace {

// Dialogs open from menus and scripts, which only a window shows; a call
// without one has nowhere to show them and must not end the game.
bool HasWindowFor(const char* what)
{
    // A game window is enough for GetCurrentWindow to return one, so callers that pass this test
    // never reach its fatal error.
    if (GameWindow::GetInstance() != nullptr)
        return true;
    LogWarning("DIALOGS", Format("No window to show the %s in", str(what)));
    return false;
}

// The arguments after the label go to the content's constructor; the label is used only in the log
// line.
template <class Content, class... Args> void ShowOnCurrentWindow(const char* what, Args&&... args)
{
    if (!HasWindowFor(what))
        return;
    const std::shared_ptr<Content> content = MakeDialogueContent<Content>(std::forward<Args>(args)...);
    ShowDialogueContent(*content, GetCurrentWindow().GetSurfaceContainer());
}

} // namespace

void OpenOptionsDialogue()
{
    ShowOnCurrentWindow<OptionsContent>("options");
}

void OpenRulesDialogue()
{
    ShowOnCurrentWindow<RulesContent>("rules");
}

void OpenCreditsDialogue()
{
    ShowOnCurrentWindow<CreditsContent>("credits");
}

void OpenScoreDialogue()
{
    ShowOnCurrentWindow<ScoreContent>("scores");
}

void OpenChapterTallyDialogue()
{
    // The false marks a tally that ends no episode; ShowEpisodeTally passes true for one that
    // does.
    ShowOnCurrentWindow<ChapterTallyContent>("chapter tally", false);
}

bool ShowMessageBoxOnCurrentWindow(const str& caption, const str& text)
{
    if (!HasWindowFor("message box"))
        return false;
    const std::shared_ptr<InfoContent> box = CreateMessageBox(caption, text, str(), str());
    ShowDialogueContent(*box, GetCurrentWindow().GetSurfaceContainer());
    // The content has a surface only if it was really shown, which is how a window without a
    // dialogue surface is told apart.
    return box->GetSurface() != nullptr;
}

// Calls closed once on each path: at once without a window, from the tally's closed action when it
// is shown, or at the end when no surface took it. The function is called without a test, so it
// must not be empty.
void ShowEpisodeTally(std::function<void()> closed)
{
    if (!HasWindowFor("chapter tally")) {
        closed();
        return;
    }
    const std::shared_ptr<ChapterTallyContent> tally = MakeDialogueContent<ChapterTallyContent>(true);
    // The tally that ends an episode may lead to a movie (the epilogue): its
    // player comes up while the player reads the counts, and when the story
    // goes on to a movie screen, that movie is loaded ahead as well.
    QL50::TMovieHostReserve::Hold();
    GameFlowManager* flow = GetGameFlowManager();
    // Without a flow manager the name stays empty, and no movie is prepared.
    const str movie = flow != nullptr ? FlashSurface::FindMovieOf(flow->GetNextEnteringScene()) : str();
    std::shared_ptr<QL50::TFlashHost> near;
    if (movie.IsNotEmpty()) {
        near = std::make_shared<QL50::TFlashHost>(movie);
        near->Prepare();
    }
    // The action holds its own share of the prepared movie, which keeps it loaded after this
    // function returns. On closing, the movie and the reserve are let go before closed moves the
    // flow on. The lambda is mutable because it resets its copy.
    tally->SetClosedAction([closed, near]() mutable {
        near.reset();
        QL50::TMovieHostReserve::Release();
        closed();
    });
    ShowDialogueContent(*tally, GetCurrentWindow().GetSurfaceContainer());
    // Shown nowhere, it would never close: the flow goes on at once.
    if (!tally->GetSurface()) {
        // Dropping the action first keeps it from running later, which would release the reserve
        // and call closed a second time. It also gives up the action's share of the movie, so the
        // reset below frees the last one held here.
        tally->SetClosedAction(nullptr);
        near.reset();
        QL50::TMovieHostReserve::Release();
        closed();
    }
}

} // namespace zandor_interactive
