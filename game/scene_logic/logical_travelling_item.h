#pragma once

#include "game/scene_logic/logical_clickable_item.h"

#include "core/platform/rect.h"

#include <vector>

namespace zandor_interactive {

// An object the player drags along a fixed path of steps. While the button
// is held it follows the pointer along the path's horizontal or vertical
// axis, stopping where it would touch another travelling item of its area;
// on release it snaps to the nearest step. Step i is the state 2501 + i, so
// scripts see the position as the state.
class LogicalTravellingItem : public LogicalClickableItem
{
public:
    static constexpr uint32_t kLastStepState = kStateTravelling + 99;

    using LogicalClickableItem::LogicalClickableItem;

    // "path" is required: at least two points, neither coordinate ever
    // decreasing; otherwise fatal.
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateTravelling; }
    // Only the scene item's records.
    void OnLoaded() override { LogicalSceneItem::OnLoaded(); }
    bool IsCompleted(int) const override { return m_state == kStateTravelling; }
    void Complete(bool quiet) override { CompleteTo(kStateTravelling, quiet); }
    void Tick() override;
    void ResetToKindState() override { m_state = kStateTravelling; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateLocked || m_state == kStateTravelling; }
    // Picks the item up.
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool TryUnlock() override { return UnlockTo(kStateTravelling); }

    void SetOwnerArea(LogicalItem* area) { m_ownerArea = area; }
    bool IsDragging() const { return m_dragging; }
    const std::vector<QL50::TVec2>& GetPath() const { return m_pathSteps; }
    // Where the current record's sets stand: their mean position.
    QL50::TVec2 GetPosition() const;

    // The movement rule: the pointer's coordinate along the axis, the other
    // one of the next point ahead; the ends hold.
    void MoveAlongPath(const QL50::TVec2& point);
    // The step chosen on release at the point.
    void Drop(const QL50::TVec2& point);

private:
    void ReadPath(QL50::TLuaTable& path);
    void MoveToStep(size_t index);
    // Moves there, or as near as the other travelling items allow.
    void PlaceAt(QL50::TVec2 point);
    bool CanMoveTo(const QL50::TVec2& point) const;
    bool IsFreeRect(const QL50::TRect& rect) const;
    QL50::TRect CurrentBounds() const;

    std::vector<QL50::TVec2> m_pathSteps;
    bool m_horizontal = false;
    bool m_vertical = false;
    bool m_dragging = false;
    QL50::TVec2 m_grabOffset{0.0f, 0.0f};
    LogicalItem* m_ownerArea = nullptr;
};

} // namespace zandor_interactive
