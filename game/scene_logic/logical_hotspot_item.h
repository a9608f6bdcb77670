#pragma once

#include "game/scene_logic/logical_scene_item.h"

namespace zandor_interactive {

// A flavour spot of a scene: interesting unless its definition says not, it
// shows the "flavourspot" cursor and takes clicks in its active states
// (6002 to 7000), telling the guides through the sequence's item-clicked
// event and running the state's click callback. A click never counts as
// consumed. It completes in 3.
class LogicalHotspotItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateHotspot; }
    bool IsCompleted(int) const override { return m_state == kStateFound; }
    void Complete(bool quiet) override { CompleteTo(kStateFound, quiet); }
    void ResetToKindState() override { m_state = kStateHotspot; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateLocked || m_state == kStateHotspot; }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool MouseEnter(VisualItemSet* set) override;
    bool TryUnlock() override { return UnlockTo(kStateHotspot); }

    static bool IsActiveState(uint32_t state) { return state >= kStateHotspot && state <= kStateHotspotLast; }
};

// A scene item that scripts drive through its own states, from 2904 to its
// completed state 2913; a click runs the state's click callback and nothing
// else.
class LogicalDummySceneItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    bool IsOfKind(int kind) const override { return kind == kStateDummyScene; }
    bool IsCompleted(int) const override { return m_state == kStateDummyDone; }
    void Complete(bool quiet) override { CompleteTo(kStateDummyDone, quiet); }
    // Unlike the other kinds, the reset shows itself (fading when smooth).
    void ResetToKindState() override;
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateLocked || m_state == kStateDummyScene; }
    bool TryUnlock() override { return UnlockTo(kStateDummyScene); }
};

} // namespace zandor_interactive
