#pragma once

#include "game/jewel_board/jewel_board_model.h"
#include "game/surfaces/surface_kinds.h"

#include "game/dialogs/jewel_board_questions.h"
#include "game/surfaces/mini_game_surface.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <functional>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class BoardCascade;
class BoardCells;
class BoardCourse;
class BoardDialogs;
class BoardFrame;
class BoardPowers;
class BoardSwaps;
class BoardTips;
class DialogueSurfaceContent;
class SceneHud;
class SurfaceContainer;
class VisualItemManager;

// The upgrades shop the board shows before a game and what refreshes it each
// time it shows.
struct UpgradesWindow
{
    std::shared_ptr<DialogueSurfaceContent> content;
    std::function<void(DialogueSurfaceContent&)> refresh;
};

// Where a board's state stands.
namespace BoardState {
constexpr int kIdle = 0;
constexpr int kUpgrades = 1;
constexpr int kStarting = 2;
constexpr int kStuck = 3;
constexpr int kEnding = 4;
constexpr int kAwaitingInput = 5;
constexpr int kBusy = 6;
constexpr int kSolved = 7;
constexpr int kFailed = 8;
} // namespace BoardState

// The match-3 jewel board, surface type "jewelboard_surface". It reads its
// grid of cells, jewel kinds and covers from the current visit's level
// table, builds its tiles over the surface's "<name>_pr_blr<row>s<column>"
// sets and answers the board's Lua functions while it is the bound board:
// the board last built or activated. The global current board follows the
// same rule, so a precached board shown after another was built is the one
// the dialogs and scripts reach. The surface builds the board and keeps its
// state; its parts play it: the course of a game, the cascade and falls, the
// player's swaps, the powers, the tips and hints, the dialogs, the cells and
// the frame drawn over them. The cascade hands the board back to the course
// for its refill; the course never calls into the cascade.
class JBSurface : public MiniGameSurface, public JewelBoardAnswers
{
public:
    static constexpr int kKind = SurfaceKind::kJewelBoard;

    explicit JBSurface(const QL50::str& root);
    ~JBSurface() override;

    bool IsOfKind(int kind) const override;
    // The surface's own steps, then the board's timers (coins, the
    // result-check batch, hints), which stand while the board is hidden.
    void Update() override;
    // The first update: the upgrades window and the start of the first game.
    void OnStart() override;
    void DrawContent() override;
    void Activate() override;
    void Deactivate() override;
    bool OnSolved(bool skipped) override;
    void Restart() override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override;
    void BuildVisuals() override;

    // What the board's questions ask of it.
    int GetState() const override { return m_state; }
    void AbandonGame() override;
    void ResetGoldTiles() override;
    void StartAfterUpgrades() override;
    void SetTimeUpCount(int count) override;
    void OnTimeUp() override;

    // The pointer over the board: its frame follows it, its swaps take
    // presses and drags.
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    // Cheat mode's 'R' and 'S' as every puzzle's; Ctrl pauses the board in
    // play, '6' with cheat mode lets the next swap through unmatched.
    void OnKeyDown(int key, int modifiers, bool& handled) override;

    // Lua text run later on this board's own motion queue.
    void QueueBoardCall(const QL50::str& code, uint32_t delay) const;

    int GetBoardState() const { return m_state; }
    void SetBoardState(int state) { m_state = state; }
    // The board's state and rules, which the surface draws.
    JewelBoardModel& GetModel() { return m_model; }
    bool IsBound() const;

    // The board's parts, each with one job; the surface hands its own
    // operations and the board's Lua functions to them.
    BoardCourse& Course() { return *m_course; }
    BoardCells& Cells() { return *m_cells; }
    BoardTips& Tips() { return *m_tips; }
    BoardPowers& Powers() { return *m_powers; }
    BoardDialogs& Dialogs() { return *m_dialogs; }
    BoardCascade& Cascade() { return *m_cascade; }
    BoardSwaps& Swaps() { return *m_swaps; }
    BoardFrame& Frame() { return *m_frame; }

private:
    friend class JBSurfaceTestPeer;

    void Bind();
    void Unbind();
    // The kind's items.lua into a manager of its own, its sets into the
    // surface; the kind's visual set.
    void LoadKindItems(JewelType& type);
    void LoadKindAnimations(JewelType& type, bool cover);
    std::unique_ptr<QL50::TLuaTable> FindJewelAnimation(const QL50::str& name) const;

    JewelBoardModel m_model;
    std::unique_ptr<BoardCells> m_cells;
    std::unique_ptr<BoardCourse> m_course;
    std::unique_ptr<BoardCascade> m_cascade;
    std::unique_ptr<BoardTips> m_tips;
    std::unique_ptr<BoardPowers> m_powers;
    std::unique_ptr<BoardDialogs> m_dialogs;
    std::unique_ptr<BoardSwaps> m_swaps;
    std::unique_ptr<BoardFrame> m_frame;
    std::vector<std::unique_ptr<VisualItemManager>> m_kindManagers;
    int m_state = BoardState::kIdle;
    int m_binding = 0;
    bool m_built = false;
    bool m_noRowsReported = false;
};

// The board of the premium screens: the same board on the board's type
// script; shown, it hides the adventure HUD for the premium board's HUD.
class PremiumJewelboardSurface : public JBSurface
{
public:
    using JBSurface::JBSurface;
    void Activate() override;
};

// The board the scripts and dialogs reach: the one last built or activated
// that is still alive; null when there is none.
JBSurface* GetCurrentJewelBoard();

// The HUD's time counter, when the window's HUD has one.
SceneHud* FindBoardHud();

// Particles through the scene's "SpawnParticles".
void SpawnBoardParticles(float x, float y, int count, const QL50::str& script, int a, int b);

// The surface container the board's dialogs open in, and the game window's,
// for the board's upgrades window. Tests put their own in place.
SurfaceContainer* GetBoardDialogContainer();
SurfaceContainer* GetBoardGameContainer();

// The creator of the board's upgrades window: the installer puts the
// dialogs' shop in place, tests their own; an empty one puts the default
// back, which makes no window, and the board then says so.
using UpgradesWindowMaker = std::function<UpgradesWindow()>;
void SetUpgradesWindowMaker(UpgradesWindowMaker maker);
// A window of the installed maker; without one, no content.
UpgradesWindow MakeUpgradesWindow();

// The exit question over the board: its "Yes" ends the board's game and then
// runs confirm. The skip question after a time-up. Both open on the current
// window's dialogue surface without its Close button.
void ShowJewelExitDialog(const std::shared_ptr<JBSurface>& board, std::function<void()> confirm);
void ShowJewelSkipDialog();

// Defines the board's 17 Lua functions once in the game's script; while no
// board is bound a call says so and does nothing.
void PublishBoardLuaFunctions();
void WithdrawBoardLuaFunctions();

} // namespace zandor_interactive
