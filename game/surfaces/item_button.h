#pragma once

#include "game/core/events.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <array>
#include <memory>

namespace zandor_interactive {

class Sequencer;
class VisualItemManager;

// The game's push button, made of sets a surface has loaded: each look
// (normal, pressed, hover, disabled) is a list of sets whose first items the
// button draws itself, cross-fading between looks when its state changes and
// fading as a whole when it is shown or hidden. It draws whenever the surface
// asks the normal look's first item to draw, so it keeps that item's place in
// the surface's drawing order.
//
// Always held by shared pointers: a click keeps its own button alive while
// the click's handlers run, since a handler may well remove it.
class ItemButton : public std::enable_shared_from_this<ItemButton>
{
public:
    // States.
    static constexpr int kNormal = 1;
    static constexpr int kPressed = 2;
    static constexpr int kHover = 3;
    // Look kinds: the three states' looks, then the disabled look, extra
    // sets (an effect behind the button) and a list nobody fills.
    static constexpr int kLookNormal = 1;
    static constexpr int kLookPressed = 2;
    static constexpr int kLookHover = 3;
    static constexpr int kLookDisabled = 4;
    static constexpr int kLookExtra = 5;
    static constexpr int kLookSpare = 6;
    // Visibilities.
    static constexpr int kHidden = 0;
    static constexpr int kVisible = 1;
    static constexpr int kAppearing = 2;
    static constexpr int kDisappearing = 3;

    static constexpr uint32_t kStateFadeMs = 200;
    static constexpr uint32_t kVisibilityFadeMs = 500;

    // An empty pressed, hover or disabled list falls back to the normal one;
    // a null hit-test set to the normal look's first set. The click
    // subscriber (taken, may be null) receives the clicked button as a
    // const std::shared_ptr<ItemButton>&.
    static std::shared_ptr<ItemButton>
    CreateFromSets(const QL50::str& name, bool boundsOnly, const VisualItemSetList& normal,
                   const VisualItemSetList& pressed, const VisualItemSetList& hover,
                   const VisualItemSetList& disabled, const VisualItemSetList& extra, VisualItemSet* hitTest,
                   const QL50::str& hoverSound, GeneralSubscriber* onClick);
    // The same from set names of the manager; an empty pressed, hover or
    // disabled name means the normal set. A missing set is fatal, and so is
    // a text set that is named but missing; the text set joins each of the
    // four looks, above the look's own set.
    static std::shared_ptr<ItemButton>
    CreateFromSetNames(VisualItemManager& manager, const QL50::str& name, bool boundsOnly,
                       const QL50::str& normal, const QL50::str& pressed, const QL50::str& hover,
                       const QL50::str& disabled, const QL50::str& extra, const QL50::str& hoverSound,
                       GeneralSubscriber* onClick, const QL50::str& textSet);

    ItemButton();
    ItemButton(const ItemButton&) = delete;
    ItemButton& operator=(const ItemButton&) = delete;
    virtual ~ItemButton();

    // A new state cross-fades from the old one over 200 ms; the same state
    // again changes nothing.
    void SetState(int state);
    // A change returns the button to its normal state.
    void SetEnabled(bool enabled);
    // Fades in or out over 500 ms; a reversal mid-fade turns back from the
    // opacity reached.
    void SetVisibility(bool visible);
    void SetVisibilityImmediately(bool visible);

    // Only a fully visible, enabled button takes the mouse. Down: whether
    // it took the press; up: whether it was clicked; move: whether the point
    // is on it.
    bool OnMouseDown(const QL50::TPoint& point);
    bool OnMouseUp(const QL50::TPoint& point);
    bool OnMouseMove(const QL50::TPoint& point);

    QL50::str GetName() const { return m_name; }
    QL50::str GetHoverSound() const { return m_hoverSound; }
    float GetVisibilityAlpha() const;
    // Fatal outside kLookNormal..kLookSpare.
    VisualItemSetList& GetLook(int kind);

    int GetState() const { return m_state; }
    int GetPreviousState() const { return m_previousState; }
    int GetVisibility() const { return m_visibility; }
    bool IsEnabled() const { return m_enabled; }
    bool IsBoundsOnly() const { return m_boundsOnly; }
    VisualItemSet* GetHitTestSet() const { return m_hitTest; }

    // Fired with the button (const std::shared_ptr<ItemButton>&) on a click.
    Event Clicked;

private:
    friend class ItemButtonRenderHook;

    void Render();
    void DrawLook(int kind, float opacity);
    bool HitTest(const QL50::TPoint& point) const;
    bool TakesMouse() const { return m_visibility == kVisible && m_enabled; }
    void OnStateSequencerFinished(std::shared_ptr<Sequencer> sequencer);
    void OnVisibilitySequencerFinished(std::shared_ptr<Sequencer> sequencer);
    // Hides the looks' sets from the surface, takes the click subscriber
    // and hooks into the normal look's first item.
    void Finish(GeneralSubscriber* onClick);

    QL50::str m_name;
    bool m_boundsOnly = true;
    bool m_enabled = true;
    int m_visibility = kVisible;
    std::shared_ptr<Sequencer> m_visibilitySequencer;
    std::array<VisualItemSetList, 6> m_looks;
    VisualItemSet* m_hitTest = nullptr;
    int m_previousState = kNormal;
    int m_state = kNormal;
    std::shared_ptr<Sequencer> m_stateSequencer;
    QL50::str m_hoverSound;
    // The hook lives in the item's render event, which alone owns it: when
    // the item dies first the hook goes with it and this reference expires,
    // so the destructor never reaches into a freed event.
    std::weak_ptr<GeneralSubscriber> m_renderHook;
    Event* m_renderEvent = nullptr;
};

} // namespace zandor_interactive
