#pragma once

#include "game/animation/zd_effect.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class VisualItemSet;

// An effect that animates and draws a set of its own: a copy of a scene's
// set, or a set built around a copied picture. The scene's items are never
// touched; the private set and its items go with the effect.
class PrivateSetEffect : public ZdEffect
{
public:
    ~PrivateSetEffect() override;

    // Shows the set (the set and its current item enabled), then the base
    // start: timeline from 0 and the start sound.
    void Start() override;

    // Null when the effect was given nothing to show.
    VisualItemSet* GetSet() const { return m_set.get(); }

protected:
    PrivateSetEffect(uint32_t durationMs, const QL50::str& soundName, int kind);

    void AdoptSet(std::unique_ptr<VisualItemSet> set);
    // Enables the set and its current item.
    void ShowSet();
    // The current item under its own layers, with or without its under- and
    // over-pictures.
    void DrawCurrentItem(bool underAndOver);
    // Slot 0's under- and over-pictures fully transparent, so that only the
    // main picture, the text and the particles fly.
    void HideSlotZeroUnderAndOver();
    // Slot 0's opacity.
    void SetSlotZeroOpacity(float opacity);
    // What a pick leaves behind when it ends: no position or scale
    // animation, shown, at scale 1 and the offset, slot 0 opaque.
    void ResetSet(const QL50::TVec2& offset);

private:
    std::unique_ptr<VisualItemSet> m_set;
};

} // namespace zandor_interactive
