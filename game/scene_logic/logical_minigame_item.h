#pragma once

#include "game/scene_logic/logical_scene_item.h"

namespace zandor_interactive {

// The scene spot of a puzzle mini-game: clickable in its kind state (the
// click callback's content starts the game) and completed in 5000.
class LogicalMinigameItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateMinigame; }
    void OnLoaded() override;
    bool IsCompleted(int) const override { return m_state == kStateVirtualDone; }
    void Complete(bool quiet) override;
    void ResetToKindState() override { m_state = kStateMinigame; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateLocked || m_state == kStateMinigame; }
    bool TryUnlock() override;
    virtual void ApplyScreenFlags(const QL50::str& screen) { ApplyRecordFlags(screen); }

    bool IsSkipable() const { return m_skipable; }

private:
    bool m_skipable = true;
};

} // namespace zandor_interactive
