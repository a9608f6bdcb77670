#pragma once

#include "game/scene_logic/logical_scene_item.h"

namespace zandor_interactive {

// An object that reacts when clicked: it unlocks once the items it waits for
// are done, plays its "_Clickable" sound and tells the sequence. What the
// click does is the content's callbacks, which move it through the states
// 2001 to 2500, whose click and mouse-over flags the item keeps.
class LogicalClickableItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    bool IsOfKind(int kind) const override { return kind == kStateClickable; }
    bool IsCompleted(int) const override { return m_state == kStateClickable; }
    void Complete(bool quiet) override;
    void ResetToKindState() override { m_state = kStateClickable; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateLocked || m_state == kStateClickable; }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool TryUnlock() override;
};

} // namespace zandor_interactive
