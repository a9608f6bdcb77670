#pragma once

#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

class Balloon;

// The layer on which the guides' balloons live: it updates and draws them
// (newest on top) and lets the mouse reach the shown ones. Its own
// "balloons_" sets are the templates each balloon is built from and are
// never drawn as such.
class BalloonSurface : public VisualItemSurface
{
public:
    static constexpr int kKind = SurfaceKind::kBalloon;
    static constexpr const char* kTypeName = "balloon_surface";

    explicit BalloonSurface(const QL50::str& root);
    ~BalloonSurface() override;

    bool IsOfKind(int kind) const override;
    void LoadConfig() override;
    void Update() override;
    void DrawContent() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;

    std::shared_ptr<Balloon> AddBalloon(const QL50::TPoint& anchor, const QL50::str& textKey,
                                        const QL50::str& misplacedItem, bool imperishable);
    const std::vector<std::shared_ptr<Balloon>>& GetBalloons() const { return m_balloons; }

private:
    // A shown balloon under the point takes the event.
    static void TakeOnShownBalloon(const std::vector<std::shared_ptr<Balloon>>& balloons,
                                   const QL50::TPoint& point, bool& handled);

    std::vector<std::shared_ptr<Balloon>> m_balloons;
};

// Registers "balloon_surface".
void InstallBalloonSurface();

} // namespace zandor_interactive
