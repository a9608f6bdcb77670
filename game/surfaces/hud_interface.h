#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class BasicSurface;
class IControl;
class ItemButtonContainer;
class VisualItemManager;
class VisualItemSet;

// What the surface container needs of the HUD surface, which lives in a
// library above this one. The HUD's class derives from its surface base and
// from this interface, and answers IsOfKind for kHudSurfaceKind; a surface of
// that kind that is not a HudInterface counts as no HUD.
//
// While a HUD stands in a container slot, the container subscribes
// OnItemHook0 (owner: this interface) to its ItemHook0Event, so the HUD hears
// every press on a set of every active visual-item surface of its window,
// its own included; when the HUD leaves its slot, the container unsubscribes
// that very owner and member again.
class HudInterface
{
public:
    static constexpr int kHudSurfaceKind = 10;

    virtual ~HudInterface() = default;

    // A press on the set of the surface.
    virtual void OnItemHook0(std::shared_ptr<BasicSurface> surface, VisualItemSet* set) = 0;

    // What the playing surfaces ask of the HUD; a HUD that has no such part
    // leaves the call alone.

    // Shows the HUD as a playing surface that asks for nothing more leaves it.
    virtual void ResetToBaseState() {}
    // Forgets the set the hint star was last aimed at; the star is left alone.
    virtual void ClearHintTarget() {}
    // Shows the game-state store's jewel count on the score counter.
    virtual void UpdateScoreCounter() {}
    virtual void SetResetButtonVisible(bool /*visible*/) {}
    virtual void SetSkipButtonVisible(bool /*visible*/) {}
    // Fades the "back" button in or out.
    virtual void SetBackButtonVisible(bool /*visible*/) {}
    // Takes back the selected jewel-board bonus; refund returns it to the
    // player's stock.
    virtual void CancelJbBonus(bool /*refund*/, bool /*snapCursor*/) {}
    // The guide's tooltip dot at the point.
    virtual void ShowTooltipDot(const QL50::str& /*guide*/, float /*x*/, float /*y*/) {}
    // The "skip", "reset" and "back" buttons lose their highlight.
    virtual void ResetMinigameButtons() {}
    // The second jewel value text ("hud_txt_jewel_value2"), which shows the
    // count before a reward is added.
    virtual void SetSecondJewelValue(unsigned /*jewels*/) {}

    // How scenes and the act map set the HUD up; a HUD without such a part
    // leaves the call alone.

    // Adventure and hidden-object scenes set both when they activate.
    virtual void SetAdventureFlag(bool /*on*/) {}
    virtual void SetSceneInteractionFlag(bool /*on*/) {}
    virtual void SetJewelCounterVisible(bool /*visible*/) {}
    // Shows the coin icons as the game-state store counts them.
    virtual void UpdateHudCoinsCounter(bool /*first*/, bool /*second*/, bool /*third*/) {}
    virtual void UpdateHintButton(bool /*visible*/) {}
    // Hides the control shown in the hidden-object region and shows this one
    // once it has hidden; an empty one leaves the region empty.
    virtual void SwitchControl(std::shared_ptr<IControl> /*control*/) {}
    // Hides the parts of the HUD that only adventure scenes use.
    virtual void HideAdventureHud() {}
    // The status line: its text's font size, and a text shown (an empty one
    // hides a shown text); a text shown for good stays until replaced.
    virtual void SetStatusMessageFontSize(int /*size*/) {}
    virtual void ShowStatusMessage(const QL50::str& /*text*/, bool /*forGood*/) {}
    // The status line gone at once, with any text waiting for it.
    virtual void ClearStatusMessage() {}
    // Brings the journal button's character pickers up to date.
    virtual void RefreshJournalPickers() {}
    // Puts the two journal buttons back to their plain look before the
    // journal's news effect plays on them.
    virtual void HideJournalButtons() {}
    // The act map clears the flag when it activates; the jewel board reads it.
    virtual void ClearActHubFlag() {}
    // The inventory bar: shown (its auto-hide timer restarted) or hidden;
    // the time it stays after showing; the bar as a control, whose Hidden
    // event tells when it has gone (empty for a HUD without a bar).
    virtual void SetInventoryShown(bool /*shown*/) {}
    virtual void SetInventoryHideDelay(uint32_t /*milliseconds*/) {}
    virtual std::shared_ptr<IControl> GetInventoryControl() { return nullptr; }
    // The HUD's own pictures and buttons; null for a HUD without them.
    virtual VisualItemManager* GetHudItems() { return nullptr; }
    virtual ItemButtonContainer* GetHudButtons() { return nullptr; }
};

// The surface as a HUD: empty ("none") for an empty pointer, a surface of
// another kind, or one of the kind that does not implement the interface.
std::shared_ptr<HudInterface> AsHud(const std::shared_ptr<BasicSurface>& surface);

} // namespace zandor_interactive
