#pragma once

#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "game/core/events.h"

#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class ParalaxLayerVector;

// A playing surface whose pictures lie on layers drifting at their own
// speeds behind and before the scene. The layers come from the "paralax_maps"
// table of the shared script "paralax_surface": "vertical_movement" (0),
// "background_layers" and "foreground_layers", each an array of layer tables
// (see ParalaxLayerVector::LoadLayers). Without layers it is a plain playing
// surface.
//
// The scene's parallax area of the surface's name joins the layers with the
// scene logic: it hears each layer that wraps round, it is clicked on a
// moving picture that reaches the pending click point, and it asks for sets
// to be brought into view.
class ParalaxSurface : public GameplaySurface
{
public:
    static constexpr int kKind = SurfaceKind::kParalax;

    explicit ParalaxSurface(const QL50::str& root);
    ~ParalaxSurface() override;

    bool IsOfKind(int kind) const override;
    // Then the layers and the area.
    void LoadConfig() override;
    // Then the layers advance, with the pending click point.
    void Update() override;

    // Layer time restarts from now and every layer's picture is opaque; the
    // scene's parallax area calls it when it activates.
    virtual void SetLayerTarget();
    // Takes the table; null, or a table without layers, leaves no layers.
    virtual void LoadLayers(std::unique_ptr<QL50::TLuaTable> maps);

    ParalaxLayerVector* GetLayers() const { return m_layers.get(); }
    bool HasAreaItem() const { return m_areaSetEvent != nullptr; }
    // A press a derived surface hands over while its layers move; x = -1:
    // none. The layer whose picture is on top at the point takes it; the
    // frame's update forgets it either way.
    const QL50::TPoint& GetPendingClick() const { return m_pendingClick; }
    void SetPendingClick(const QL50::TPoint& point) { m_pendingClick = point; }

protected:
    // Free for the derived surfaces (the scrolling puzzle clears it on every
    // press).
    bool m_pressFlag = false;

private:
    void OnLayerWrapped(QL50::str layer);
    void OnLayerUnderPointer(VisualItemSet* set);
    void OnAreaSet(VisualItemSet* set);
    void ReleaseLayers();
    void ReleaseArea();

    std::unique_ptr<ParalaxLayerVector> m_layers;
    // The area's event while subscribed to it; null: no area item.
    Event* m_areaSetEvent = nullptr;
    QL50::TPoint m_pendingClick = QL50::TPoint(-1, -1);
};

} // namespace zandor_interactive
