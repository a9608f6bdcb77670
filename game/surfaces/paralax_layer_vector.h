#pragma once

#include "game/core/events.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TClock;
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class VisualItemManager;
class VisualItemSet;

// One drifting layer of a scene: a set of the surface whose current item is
// displaced sideways by an offset, in units of the layer's width, that grows
// with time. A tiled layer scrolls endlessly, drawn twice side by side; an
// untiled moving one crosses the screen and comes back from the other side,
// after a random pause unless told otherwise; a static one stays and follows
// the position animation of its set.
class ParalaxLayer
{
public:
    virtual ~ParalaxLayer() = default;

    // Not owned: the surface's item manager outlives the layers.
    VisualItemSet* set = nullptr;
    // Units per second; positive moves right.
    float ownSpeed = 0.0f;
    bool tiled = true;
    float offset = 0.0f;
    float offsetScale = 1.0f;
    // Pixels per unit; 0 takes the width of the current picture.
    uint32_t size = 0;
    // 2 for background layers, 4 for foreground ones.
    uint32_t layerMask = 0;
    bool randomOffset = true;
};

// The layers of one surface, in the order added, stepped together on the
// clock that was current when the vector was made.
class ParalaxLayerVector : public std::vector<ParalaxLayer>
{
public:
    // The period is the surface's vertical movement setting, which the layers
    // do not use.
    explicit ParalaxLayerVector(unsigned period = 0);
    virtual ~ParalaxLayerVector();

    // One layer per element of the table's array: "set" (required),
    // "own_speed" (0), "tiled" (true), "starting_offset" (0),
    // "random_offset" (true), "offset_scale" (1) and "texture_size_source"
    // (a set whose first item's picture gives the unit; none: the layer's
    // own picture). An element that is not a table, an unknown set and a
    // size source without a picture in its first slot are fatal. Takes the
    // table; null adds nothing.
    void LoadLayers(QL50::TLuaTable* table, VisualItemManager& items, unsigned layerMask);
    // The new layer's index.
    int AddLayer(VisualItemManager& items, const QL50::str& setName, float ownSpeed, bool tiled,
                 float offsetScale, const QL50::str& sizeSourceName, unsigned layerMask, bool randomOffset,
                 float startingOffset);

    // One frame: offsets advance by the clock's time since the last step
    // (none with noTimeStep) and the items are placed. The pointer (x of -1
    // for none) fires LayerUnderPointer for each selectable layer whose
    // picture holds it. A layer whose current item has no picture is
    // skipped.
    void Update(bool noTimeStep, const QL50::TPoint& pointer);
    // After the surface was hidden: time restarts from now, and every
    // layer's current item is opaque.
    void Reset();
    // Shifts the first layer of the set by one unit to the left, or, when
    // its centre is off screen, puts it one unit left of its place. Nothing
    // for an empty or unknown name.
    void ResetLayer(const QL50::str& setName);

    // Fired with the set's name (a QL50::str) when an untiled moving layer
    // has left the screen and starts again from the other side.
    Event LayerWrapped;
    // Fired with the layer's VisualItemSet* while the pointer lies on its
    // picture; selectable sets only.
    Event LayerUnderPointer;

private:
    std::shared_ptr<QL50::TClock> m_clock;
    uint32_t m_lastReading = 0;
};

} // namespace zandor_interactive
