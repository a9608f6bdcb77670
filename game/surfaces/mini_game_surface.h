#pragma once

#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/surface_kinds.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// The base of every puzzle and of the jewel board. A puzzle reads its
// configuration from its type script, "scripts/surfaces/<type name>.lua",
// whose "configuration_table" holds one table per visit ("visit1",
// "visit2", ...); of a visit table the base reads only "lua_on_end", the Lua
// text run when the puzzle ends. The puzzle builds itself once per surface
// object, the first time it is entered; while it is active the HUD shows the
// score counter and the "reset" and "skip" buttons, and on a screen of its
// own "back", which leaves it unfinished. A solved puzzle pays
// jewels (the count never passes 999), every ended one plays "puzzle_done"
// and runs its end text. In developer mode R restarts the puzzle and S skips
// it.
//
// Life: constructor, SetTypeName, LoadConfig, ResetStart (builds:
// BuildVisuals, which calls LoadConfigurationTable), Activate, play,
// OnSolved, Complete.
class MiniGameSurface : public GameplaySurface
{
public:
    static constexpr int kKind = SurfaceKind::kMiniGame;
    // The jewel board's kind, which pays more.
    static constexpr int kJewelBoardKind = 20;
    static constexpr unsigned kPuzzleReward = 25;
    static constexpr unsigned kJewelBoardReward = 30;
    static constexpr unsigned kMostJewels = 999;
    static constexpr int32_t kDefaultDragStep = 52;
    static constexpr int kRestartKey = 82; // R
    static constexpr int kSkipKey = 83;    // S

    explicit MiniGameSurface(const QL50::str& root);
    ~MiniGameSurface() override;

    bool IsOfKind(int kind) const override;
    // Then OnShown or OnHidden.
    void SetVisible(bool show) override;
    // Then runs the type script, when there is a type name, and keeps its
    // table. A script that cannot run is fatal "Can not initialize surface
    // with %s".
    void LoadConfig() override;
    // Then builds the puzzle while it is not configured.
    void ResetStart() override;
    // Then the HUD: score counter refreshed and shown, "reset" and "skip"
    // buttons shown, and "back" for a puzzle in the main slot. Puzzles call
    // this, then set their own buttons.
    void Activate() override;
    // The developer keys; other keys are left unhandled.
    void OnKeyDown(int key, int modifiers, bool& handled) override;
    // A puzzle whose clock runs out starts again.
    void OnTimeUp() override;

    virtual void OnShown() {}
    virtual void OnHidden() {}
    // Each puzzle puts itself back to its start.
    virtual void Restart() {}
    // Each puzzle checks its solution here and ends through Complete.
    virtual bool OnSolved(bool skipped);
    // The HUD's mini-game buttons lose their highlight and the guide entries
    // finish; puzzles end a skip through OnSolved(true).
    virtual void Skip();
    virtual void LockInput() { m_inputLocked = true; }
    virtual void UnlockInput() { m_inputLocked = false; }
    // The puzzle-wide part of the type script.
    virtual void ReadConfiguration() = 0;
    // The current visit's table; only called when there is one.
    virtual void ReadLevel() = 0;
    // Builds the puzzle; calls LoadConfigurationTable, here or in LoadConfig.
    virtual void BuildVisuals() = 0;
    // Plays "puzzle_done".
    virtual void PlayDoneSound();
    // After a solved puzzle's reward is added.
    virtual void OnExtraHook() {}

    void SetTypeName(const QL50::str& name) { m_typeName = name; }
    // Reads the configuration and the current visit's table, and marks the
    // surface configured, whether or not there is a table for the visit.
    void LoadConfigurationTable();
    // Ends the puzzle: HUD buttons reset and "skip", "reset" and "back" hidden, the
    // area's governing item back to state 0, the reward unless skipped (none
    // for the jewel board once the game is completed), "puzzle_done", the end
    // text.
    void Complete(bool skipped);
    // The HUD's "skip", "reset" and "back" go the moment a puzzle is solved
    // or skipped: while its ending plays there is nothing left to skip, to
    // start again or to leave unfinished, and its end leads back by itself.
    static void HidePlayButtons();

    const QL50::str& GetTypeName() const { return m_typeName; }
    const QL50::str& GetEndCallback() const { return m_endCallback; }
    QL50::TLuaTable* GetTypeScriptTable() const { return m_typeScript.get(); }
    QL50::TLuaTable* GetVisitConfiguration() const { return m_visitConfiguration.get(); }
    bool IsConfigured() const { return m_configured; }
    bool IsInputLocked() const { return m_inputLocked; }
    // Drags of at least half of it along either axis count as a move.
    int32_t GetDragStep() const { return m_dragStep; }

protected:
    // The visit of the current episode; 0 without a story.
    static int CurrentVisit();

private:
    void PayReward(HudInterface* hud);

    std::unique_ptr<QL50::TLuaTable> m_visitConfiguration;
    bool m_inputLocked = true;
    int32_t m_dragStep = kDefaultDragStep;
    std::unique_ptr<QL50::TLuaTable> m_typeScript;
    QL50::str m_typeName;
    QL50::str m_endCallback;
    bool m_configured = false;
};

} // namespace zandor_interactive
