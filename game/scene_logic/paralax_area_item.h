#pragma once

#include "game/scene_logic/logical_area_item.h"

#include "game/core/events.h"

namespace zandor_interactive {

// The area of a scrolling hidden-object puzzle. Its screen's parallax layers
// carry the hidden objects and clickable items across; the area keeps at
// most 5 hidden objects findable inside the window and 7 clickable items
// active, reveals the next ones as objects are found or scroll away, and
// announces completion once the player has found 20 objects.
class ParalaxAreaItem : public LogicalAreaItem
{
public:
    static constexpr unsigned kWindowObjects = 5;
    static constexpr unsigned kActiveClickables = 7;
    static constexpr unsigned kFoundToComplete = 20;
    static constexpr unsigned kTicksPerReveal = 30;

    using LogicalAreaItem::LogicalAreaItem;

    bool IsOfKind(int kind) const override { return kind == kStateScene || kind == kStateParalaxScene; }
    // Keeps the window filled or announces completion; runs none of the
    // area callbacks.
    bool CheckUpdate() override;
    void Tick() override;
    // Found objects become findable again and the window is filled afresh.
    void ResetToKindState() override;
    bool IsKnownEmpty() const override { return false; }

    virtual void FillWindow();
    // Reveals at most one hidden object.
    virtual void RevealNext();
    virtual void FireCompleted();
    // The object on the layer that wrapped is retired when it left by the
    // right edge.
    virtual void OnLayerScrolled(const QL50::str& layer);

    // (VisualItemSet*) an object hidden by FillWindow or brought in from the
    // right.
    Event itemShownEvent;
    Event completedEvent;

    unsigned GetVisibleCount() const { return m_visibleCount; }
    unsigned GetScrolledOutCount() const { return m_scrolledOutCount; }

private:
    // The x of the centre of the item's record for the state.
    static float RecordX(const LogicalItem& item, uint32_t state);
    static void SetQuietly(LogicalItem& item, uint32_t state);
    // The scene slot's surface when it is the scrolling puzzle.
    static std::shared_ptr<BasicSurface> FindScrollingPuzzle();
    void Show(LogicalItem& item, uint32_t state);

    unsigned m_visibleCount = 0;
    unsigned m_scrolledOutCount = 0;
    unsigned m_foundCount = 0;
    unsigned m_tickCounter = 0;
    bool m_busy = false;
    // Completion is announced once per reset.
    bool m_completionFired = false;
};

} // namespace zandor_interactive
