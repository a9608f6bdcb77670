/*
 * Moves sets of pictures sideways by keeping, for each layer, an offset in units of width and
 * turning it into pixels on every step. Loading turns script tables into layers; a step then
 * measures the clock time since the last reading, advances the offsets and places the current
 * items. The reading is shared by all layers, so one timed step serves them all, and hiding the
 * surface calls for a reset before the next. Layers hold plain pointers to sets, used without a
 * null check, because an unknown set name is fatal when the layer is added.
 */
#include "game/surfaces/paralax_layer_vector.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/keyed_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// An untiled layer slower than this in either direction counts as static and does not wrap.
constexpr float kStaticSpeed = 0.00001f;
constexpr float kLargestOffset = 1.7014117e38f;
constexpr float kScreenWidth = 1024.0f;
// 2^-32: a 32-bit random number as a fraction of one.
constexpr double kRandomScale = 1.0 / 4294967296.0;

float RandomFraction()
{
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr ? float(double(platform->Rand()) * kRandomScale) : 0.0f;
}

} // namespace

ParalaxLayerVector::ParalaxLayerVector(unsigned) : m_clock(GetCurrentGameClock())
{
    // Without this reading the first timed step would count all the clock's time since zero.
    m_lastReading = m_clock->GetTime();
}

ParalaxLayerVector::~ParalaxLayerVector() = default;

void ParalaxLayerVector::LoadLayers(TLuaTable* table, VisualItemManager& items, unsigned layerMask)
{
    // Owned before the first check, so that every way out of the function releases the table.
    const std::unique_ptr<TLuaTable> owned(table);
    if (!owned)
        return;
    const unsigned count = owned->GetLength();
    // Lua arrays start at 1, so the index in the message is the script's own.
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> layer = owned->GetTableAt(double(i));
        // Elements before the bad one have already been added by then.
        if (!layer) {
            FatalError(Format("Parallax layer %u is not a table", i));
            return;
        }
        AddLayer(items, layer->GetString("set", str()), float(layer->GetNumber("own_speed", 0.0)),
                 layer->GetBool("tiled", true), float(layer->GetNumber("offset_scale", 1.0)),
                 layer->GetString("texture_size_source", str()), layerMask,
                 layer->GetBool("random_offset", true), float(layer->GetNumber("starting_offset", 0.0)));
    }
}

int ParalaxLayerVector::AddLayer(VisualItemManager& items, const str& setName, float ownSpeed, bool tiled,
                                 float offsetScale, const str& sizeSourceName, unsigned layerMask,
                                 bool randomOffset, float startingOffset)
{
    ParalaxLayer layer;
    layer.set = items.GetSet(setName, false);
    layer.ownSpeed = ownSpeed;
    layer.tiled = tiled;
    layer.offset = startingOffset;
    layer.offsetScale = offsetScale;
    layer.layerMask = layerMask;
    layer.randomOffset = randomOffset;
    // The unit is read once, here, in whole pixels: a later change of the source's scale does not
    // reach the layer.
    if (sizeSourceName.IsNotEmpty()) {
        const VisualItemSet* source = items.GetSet(sizeSourceName, false);
        const VisualItem* first = source != nullptr ? source->GetItem(0) : nullptr;
        // Checked before push_back, so a layer with a bad size source is not added.
        if (first == nullptr || first->GetImage() == nullptr) {
            FatalError(Format("Parallax size source '%s' has no picture in its first slot", sizeSourceName));
            return -1;
        }
        layer.size = uint32_t(std::trunc(first->GetImage()->GetSize().x));
    }
    push_back(layer);
    return int(size()) - 1;
}

void ParalaxLayerVector::Update(bool noTimeStep, const TPoint& pointer)
{
    uint32_t elapsed = 0;
    // An untimed step leaves the reading alone, so its time counts at the next timed one.
    if (!noTimeStep) {
        elapsed = GetElapsedSince(*m_clock, m_lastReading);
        m_lastReading = m_clock->GetTime();
    }
    const float seconds = float(elapsed) * 0.001f;

    for (ParalaxLayer& layer : *this) {
        VisualItem* item = layer.set->GetCurrentItem();
        Image* picture = item != nullptr ? item->GetImage() : nullptr;
        // The reading has already moved on, so time spent without a picture is lost to the layer.
        if (picture == nullptr)
            continue;
        // The pointer is a reference to the caller's own point. ParalaxSurface sets its x to -1
        // when a layer takes the press, which ends the search for the layers after it; a copy
        // would miss that.
        if (layer.set->IsSelectable() && pointer.x > -1 && picture->HitTest(pointer, Image::kBoundsOnly))
            FireParametric<VisualItemSet*>(LayerUnderPointer, layer.set);

        layer.offset += layer.offsetScale * (seconds * layer.ownSpeed);
        const float width = picture->GetSize().x;
        const float unit = layer.size != 0 ? float(layer.size) : width;
        // Taken before the offset wraps below, so the wrapping step still draws the old place and
        // the new one shows a step later.
        const float x = unit * layer.offset;

        if (layer.tiled) {
            // fmod keeps the sign, so the offset stays between -1 and 1 in both directions.
            layer.offset = std::fmod(layer.offset, 1.0f);
            item->SetDoubleDraw(true);
            // The twin fills the side the layer has left: at width 200, x 100 puts it at -100 and
            // x -50 at 150.
            item->SetDrawOffsets(TVec2(x, 0.0f), TVec2(x >= 0.0f ? x - width : x + width, 0.0f));
            item->SetOffset(TVec2(x, 0.0f));
            continue;
        }
        if (std::fabs(layer.ownSpeed) < kStaticSpeed) {
            layer.offset = std::fmax(-kLargestOffset, std::fmin(kLargestOffset, layer.offset));
        } else if (layer.offset > 1.0f && layer.ownSpeed > 0.0f) {
            FireParametric<str>(LayerWrapped, layer.set->GetName());
            // Set after the event, so an offset changed by a handler is overwritten. A fraction of
            // 0.5 gives -1.5, half a unit further to travel.
            layer.offset = -1.0f - (layer.randomOffset ? RandomFraction() : 0.0f);
        } else if (layer.offset < -1.0f && layer.ownSpeed < 0.0f) {
            FireParametric<str>(LayerWrapped, layer.set->GetName());
            layer.offset = 1.0f + (layer.randomOffset ? RandomFraction() : 0.0f);
        }
        TVec2 animated(0.0f, 0.0f);
        // Moving untiled layers follow the animation too; tiled ones never get here.
        if (const std::shared_ptr<KeyedAnimation> position = layer.set->FindAnimation(kAnimationPosition))
            animated = TVec2(position->GetValue().x, position->GetValue().y);
        item->SetOffset(TVec2(animated.x + x, animated.y));
    }
}

void ParalaxLayerVector::Reset()
{
    m_lastReading = m_clock->GetTime();
    for (ParalaxLayer& layer : *this)
        if (VisualItem* item = layer.set->GetCurrentItem())
            item->SetTransparency(1.0f);
}

void ParalaxLayerVector::ResetLayer(const str& setName)
{
    if (setName.IsEmpty())
        return;
    for (ParalaxLayer& layer : *this) {
        if (layer.set->GetName() != setName)
            continue;
        // Both bounds are exclusive: a centre at exactly 0 or 1024 counts as off screen.
        const float centreX = layer.set->GetCenter().x;
        if (centreX > 0.0f && centreX < kScreenWidth)
            layer.offset -= 1.0f;
        else
            layer.offset = -1.0f;
        return;
    }
}

} // namespace zandor_interactive
