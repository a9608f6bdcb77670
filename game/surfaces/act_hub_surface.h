#pragma once

#include "game/surfaces/paralax_surface.h"
#include "game/surfaces/surface_kinds.h"

#include <map>
#include <set>

namespace zandor_interactive {

class Image;

// The map of an act, entered between episodes: its places are locations,
// each a highlight animation, a clickable region set and the scenes that
// belong to it. The current location is the one holding the current
// episode's entering scene: it glows, a pointer stands beside it and a
// character arrow points at it from the side that faces the middle of the
// screen. A click on it or on the arrow, or the Lua function "LocationClick",
// enters the episode.
//
// The locations are the array part of the "config" table of the surface's
// "basic_surface" script, each {animation_name = ..., mouse_region = ...,
// scenes = {...}}; a scene or region listed twice keeps its first location.
// Code measures the region sets by their first item's picture.
class ActHubSurface : public ParalaxSurface
{
public:
    static constexpr int kKind = SurfaceKind::kActHub;
    // The HUD's visibility status that hides the highlights.
    static constexpr int kDisappearing = 3;

    explicit ActHubSurface(const QL50::str& root);
    // "LocationClick" goes only while it still belongs to this hub.
    ~ActHubSurface() override;

    // Not a parallax surface to the rest of the game.
    bool IsOfKind(int kind) const override;
    void LoadConfig() override;
    // Then the HUD's "menu" button fades in (fatal when it has none), and the
    // current location and its arrow show.
    void Activate() override;
    // Then every location animation back to its start and the pointer beside
    // the current region.
    void ResetStart() override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;

    // The current episode's entering scene's location animation; "" (with an
    // error line) when no location lists the scene.
    QL50::str GetCurrentLocationAnimation() const;
    // The region set of the current location; null without one.
    VisualItemSet* GetCurrentRegionSet() const;
    bool IsCurrentLocation(VisualItemSet* set) const;
    // Every highlight but the current location's goes.
    void HideLocationHighlights();
    // The HUD's call with its visibility status: the disappearing status
    // hides the highlights, any other shows the current location's alone.
    void ShowCurrentLocation(int status);
    void ShowCharacterArrow();

    const QL50::str& GetCurrentLocation() const { return m_currentLocation; }
    VisualItemSet* GetLocationPointer() const { return m_locationPointer; }
    VisualItemSet* GetCharacterArrow() const { return m_characterArrow; }

protected:
    // The character arrow's picture from its file.
    virtual Image* LoadArrowPicture(const QL50::str& file);

private:
    void OnLocationPressed(VisualItemSet* set);
    void OnLocationEntered(VisualItemSet* set);
    void OnLocationLeft(VisualItemSet* set);
    void ReadLocations();
    void EnterEpisode();
    void UnsubscribeLocations();
    // The location animation of the scene; false when no location lists it.
    bool FindSceneLocation(const QL50::str& scene, QL50::str& animation) const;
    void LogMissingScene(const QL50::str& scene) const;

    std::map<QL50::str, QL50::str> m_sceneLocations;
    std::map<QL50::str, QL50::str> m_regionLocations;
    std::set<QL50::str> m_locationAnimations;
    QL50::str m_currentLocation;
    VisualItemSet* m_locationPointer = nullptr;
    VisualItemSet* m_characterArrow = nullptr;
    bool m_subscribed = false;
    // The number of this hub's "LocationClick"; 0 before it is bound.
    int m_binding = 0;
};

} // namespace zandor_interactive
