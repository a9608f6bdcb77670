#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class KeyedAnimation;
class VisualItem;
class VisualItemSet;

// One jewel or cover kind of the level.
struct JewelType
{
    JewelType();
    ~JewelType();

    // Whether the item's name contains the name of the kind's visual set.
    bool NameContainedIn(const VisualItem* item) const;
    // The kind's "_shine" animation on a paused sequencer of its own,
    // attached to no set; none without a "_shine" entry.
    std::shared_ptr<KeyedAnimation> CreateShineAnimation() const;

    QL50::str name;
    float weight = -1.0f;
    VisualItemSet* set = nullptr;
    int32_t specialPower = 0;
    std::unique_ptr<QL50::TLuaTable> shine;
    std::unique_ptr<QL50::TLuaTable> special;
    std::unique_ptr<QL50::TLuaTable> explode;
    std::unique_ptr<QL50::TLuaTable> move;
    uint32_t onBoardCount = 0;
    int32_t limit = 10000;
    int32_t bonus = 0;
};

} // namespace zandor_interactive
