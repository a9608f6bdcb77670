#pragma once

#include "core/platform/vec.h"

namespace zandor_interactive {

class HudHints;
class VisualItemSet;
class VisualItemSurface;

// The coins beside the hint button: three slots over their background, gold
// as the player collects them; the third turns the set into a hint.
class HudCoins
{
public:
    HudCoins(VisualItemSurface& hud, HudHints& hints);

    // Finds the slots and hides them, once the HUD's items are loaded.
    void Load();
    // Shows the coins as the store counts them, or hides them; convert turns
    // a full set into a hint.
    void UpdateHudCoinsCounter(bool show, bool convert, bool immediately);
    // The slots and their background go at once.
    void HideAll();

    // Where the next coin lands: the slot it fills.
    QL50::TVec2 GetFlightTarget() const;
    // A coin picked in a scene flies with the gold coin's look.
    void DressAsGoldCoin(VisualItemSet& set) const;

private:
    void ConvertToHint();

    VisualItemSurface& m_hud;
    HudHints& m_hints;
    VisualItemSet* coinIcons[3] = {};
    VisualItemSet* goldCoinIcons[3] = {};
    VisualItemSet* hintBackground = nullptr;
};

} // namespace zandor_interactive
