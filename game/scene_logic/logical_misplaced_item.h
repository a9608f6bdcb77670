#pragma once

#include "game/scene_logic/logical_scene_item.h"

namespace zandor_interactive {

// A hidden object of a scene: findable (1) until the player clicks one of its
// sets, then found (3). What the find does depends on what collects it: a
// region on its own is only found; a loose object counts nothing more than its
// sound, or flies as a coin; an object of a list line or of an inventory item
// counts into the act's statistics and flies to the HUD. Jewel-board shards
// ("jbshard") and journal pages ("notebookpage") are known by their names.
class LogicalMisplacedItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    // "interesting", "tutorial", "glimps" (true by default).
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateMisplaced; }
    void OnLoaded() override;
    bool IsCompleted(int) const override { return m_state == kStateFound; }
    void Complete(bool quiet) override;
    void RestoreSavedState() override {}
    bool CheckUpdate() override { return m_state == kStateLocked && TryUnlock(); }
    void ResetToKindState() override { m_state = kStateMisplaced; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateMisplaced || m_state == kStateLocked; }
    bool IsShard() const override { return m_isShard; }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool TryUnlock() override;

    bool CanUnlock() const;
    void SetPickable(bool pickable);
    bool IsPickable() const { return m_pickable; }
    bool IsNotebookPage() const { return m_isNotebookPage; }
    // Whether a HUD parent is an inventory item or is collected itself.
    bool HasInventoryParent() const;

protected:
    // The checks every find makes first: clicks not blocked, the set is the
    // findable record's. Unpickable objects swallow the click.
    enum class Precheck
    {
        Refused,
        Swallowed,
        Go,
    };
    Precheck CheckClick(VisualItemSet* set, bool forwarded);

private:
    void AssignPickCursor();

    bool m_pickable = true;
    bool m_isShard = false;
    bool m_isNotebookPage = false;
};

// A scene jewel: its name ends in "scenejewel" and a digit, which picks the
// jewel the HUD flies.
class LogicalJewelMisplacedItem : public LogicalMisplacedItem
{
public:
    using LogicalMisplacedItem::LogicalMisplacedItem;

    bool Click(VisualItemSet* set, bool forwarded) override;
};

} // namespace zandor_interactive
