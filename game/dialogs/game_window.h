#pragma once

#include "game/dialogs/basic_window.h"
#include "game/scene_logic/scene_window.h"

#include "core/platform/vec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace zandor_interactive {

class EffectList;
class GuideManagerInterface;
class InventoryEntry;
class PuzzleLogicalSequence;
class Sequencer;

// The window the game is played in, open from the first menu to the end of
// the run. Besides hosting every screen as a surface, it owns the scene
// sequence and a list of effects drawn over the whole window, keeps the
// inventory entry the player carries on the cursor, can refuse mouse presses
// while the game flow wants the scene left alone, answers Escape and plays
// the fade-out when the player leaves.
//
// Everything it does but answering its accessors runs with the game clock
// current, so a paused game clock stops all of the scenes' timed work.
class GameWindow : public BasicWindow, public SceneWindow
{
public:
    static constexpr size_t kMouseDownHistorySize = 10;
    using MouseDownHistory = std::array<QL50::TPoint, kMouseDownHistorySize>;

    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();
    // The open game window, or null.
    static GameWindow* GetInstance();

    GameWindow();
    ~GameWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;
    // Makes the guides and the scene sequence (which reads the global scene
    // script), builds the surfaces, starts the sequence, makes the effect
    // list and starts listening for the player's leaving.
    void Init(const QL50::TWindowStyle& style) override;
    void Draw() override;
    // Guides, effects, surfaces, then the scene sequence.
    bool OnTimer() override;
    bool OnMouseDown(const QL50::TPoint& point) override;
    bool OnExtendedMouseEvent(const QL50::TPoint& point, int kind) override;
    bool OnMouseUp(const QL50::TPoint& point) override;
    bool OnMouseMove(const QL50::TPoint& point) override;
    bool OnMouseLeave() override;
    bool OnKeyDown(int key, int modifiers) override;
    // Escape closes the dialogue on top or pauses the game; a movie as the
    // main screen swallows it. Other keys are not taken.
    bool OnKeyUp(int key) override;
    // The session's start surface, for a start straight into a screen.
    QL50::str GetFirstSurfaceName() const override;
    // Surfaces, the held entry, then the effects.
    void RenderSurfaces() override;

    SurfaceContainer* GetSceneContainer() override { return &GetSurfaceContainer(); }
    void TriggerGuidesByName(const QL50::str& name) override;

    // While locked, presses, releases and extended mouse events are refused;
    // moves and keys still reach the surfaces.
    virtual void SetInputLocked(bool locked);
    virtual bool IsInputLocked() const;
    // An entry takes the place of the one held; an empty one lets go of it.
    void SetHeldItem(std::shared_ptr<InventoryEntry> item, bool flyBack) override;
    void SetHeldItemOffset(const QL50::TVec2& offset) override;
    std::shared_ptr<InventoryEntry> GetHeldItem() const override;
    // The last ten press points; the latest is at GetMouseDownIndex.
    virtual const MouseDownHistory& GetMouseDownHistory() const;
    QL50::TPoint GetLastMousePosition() const override;
    virtual void DrawHeldItem();

    uint32_t GetMouseDownIndex() const { return m_historyIndex; }
    const QL50::TVec2& GetHeldItemOffset() const { return m_heldItemOffset; }
    EffectList* GetEffectList() const { return m_effects.get(); }
    PuzzleLogicalSequence* GetSequence() const { return m_sequence.get(); }
    GuideManagerInterface* GetGuideManager() const { return m_guides.get(); }

    // The player confirmed leaving: two fades to black; the game quits when
    // the first has ended.
    void OnExitGame();
    void OnSurfaceSwitchedIn(std::shared_ptr<BasicSurface> surface);
    void OnExitFadeFinished(std::shared_ptr<Sequencer> sequencer);

private:
    void ListenToTheSequenceForGuides();
    // The let-go entry's picture flies from the pointer to its place on the
    // inventory bar, where the entry shows again when it has landed.
    void FlyHeldItemBack(const std::shared_ptr<InventoryEntry>& entry);
    static constexpr unsigned kHeldItemFlightMs = 2000;

    std::unique_ptr<GuideManagerInterface> m_guides;
    std::unique_ptr<PuzzleLogicalSequence> m_sequence;
    std::unique_ptr<EffectList> m_effects;
    std::shared_ptr<InventoryEntry> m_heldItem;
    bool m_inputLocked = false;
    MouseDownHistory m_history{};
    uint32_t m_historyIndex = 0;
    QL50::TPoint m_lastMousePosition{};
    QL50::TVec2 m_heldItemOffset{};
    // The first fade of the exit, listened to until the window goes.
    std::shared_ptr<Sequencer> m_exitFade;
    bool m_listensForExit = false;
};

// The window dialogues open in: the pause window while there is one, else
// the game window. Fatal "Strange - we don't have any window!"
// when there is none.
BasicWindow& GetCurrentWindow();
// The container type of the container's top active surface; a container
// without one is fatal "Can not locate surface by pointer".
int32_t GetTopSurfaceType(const SurfaceContainer& container);
// Escape's answer to a dialogue on top of the container: its top content's
// Cancel (a question's No, any other dialog's Close). False when no dialogue
// is on top.
bool CancelTopDialogue(const SurfaceContainer& container);
// The game window's main surface; empty without a game window, fatal "Can not
// locate surface by type" for a game window without one.
std::shared_ptr<BasicSurface> GetMainSurface();
bool IsDialogueOnTop();
// Fires the guides that wait for the name, then those timed from it; nothing
// without a game window.
void TriggerGuidesByName(const QL50::str& name);
// Whether a movie is the main screen.
bool IsMainSurfaceFlash();
// The options, the rules, the credits and a chapter tally that ends no
// episode, each shown on the current window's dialogue surface over
// whatever it shows; without a window they only log.
void OpenOptionsDialogue();
void OpenRulesDialogue();
void OpenCreditsDialogue();
// The high-score table.
void OpenScoreDialogue();
void OpenChapterTallyDialogue();
// The tally that ends an episode; the call comes once the dialogue surface
// showing it has closed, or at once when there is nowhere to show it.
void ShowEpisodeTally(std::function<void()> closed);
// A message box with the caption and the text over the current window; false
// without a window or a dialogue surface to show it on.
bool ShowMessageBoxOnCurrentWindow(const QL50::str& caption, const QL50::str& text);

} // namespace zandor_interactive
