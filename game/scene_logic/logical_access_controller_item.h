#pragma once

#include "game/scene_logic/logical_scene_item.h"

namespace zandor_interactive {

// A gate from one place of the adventure to another: a scene, a zoom-in, the
// jewel board or a mini-game. Locked (6) while the items it waits for are
// pending, open (3000) after; a click then refuses (hub and side paths,
// unfinished inventory, a blocking item) or transfers the player. It is
// complete in 3001.
class LogicalAccessControllerItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateAccessController; }
    void OnLoaded() override;
    bool IsCompleted(int) const override;
    void Complete(bool quiet) override;
    bool CheckUpdate() override { return m_state == kStateLocked && TryUnlock(); }
    void ResetToKindState() override { m_state = kStateAccessController; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateLocked || m_state == kStateAccessController; }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool MouseEnter(VisualItemSet* set) override;
    bool TryUnlock() override;
    // Locked, though every item it waits for is done: it opens at its next
    // update. (A gate that waits for nothing is locked by a script, and
    // stays so.)
    bool IsDueToOpen() const;

    void SetForward(bool forward) { m_forward = forward; }
    bool IsForward() const { return m_forward; }
    void SetTarget(LogicalItem* target) { m_target = target; }
    LogicalItem* GetTarget() const { return m_target; }
    // A child collecting item (a list line or inventory item) not collected.
    bool HasUnfinishedInventory() const;
    // Completes the carried inventory items among the children.
    void FinishInventory();

private:
    // The refusal's fail callback and sound.
    void Refuse();

    LogicalItem* m_target = nullptr;
    bool m_forward = true;
    bool m_transferByClick = true;
    bool m_precacheOnSetState = true;
    bool m_finishMyInventory = true;
    bool m_firstClickTooltip = false;
    QL50::str m_stateTooltip;
    QL50::str m_blockedBy;
    QL50::str m_clickParam;
    QL50::str m_onFailCallback;
    QL50::str m_onTransferCallback;
};

// The area the item leads to when it is a gate; null otherwise.
LogicalItem* GetGateTarget(const LogicalItem* item);
// Open (3000), or a gate that opens at its next update.
bool IsGateOpenOrOpening(const LogicalItem* item);

} // namespace zandor_interactive
