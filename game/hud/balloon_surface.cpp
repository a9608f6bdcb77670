/*
 * Keeps a list of live balloons in the order they were added and runs every pass over it in that
 * order. AddBalloon builds a balloon from the surface's own items and appends it; Update advances
 * each one and drops those that have become hidden. Mouse events go to the base surface first and
 * reach the balloons with whatever it left in the handled flag.
 */
#include "game/hud/balloon_surface.h"

#include "game/core/sequencer.h"
#include "game/surfaces/balloon.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <algorithm>

namespace zandor_interactive {

using QL50::str;
using QL50::TPoint;

BalloonSurface::BalloonSurface(const str& root) : VisualItemSurface(root)
{
}

BalloonSurface::~BalloonSurface() = default;

bool BalloonSurface::IsOfKind(int kind) const
{
    return kind == kKind || VisualItemSurface::IsOfKind(kind);
}

void BalloonSurface::LoadConfig()
{
    // The base class goes first, since the template sets can only be found once the configuration
    // is loaded.
    VisualItemSurface::LoadConfig();
    VisualItemSetList templates;
    GetItemManager()->FindSetsWithPrefix(templates, "balloons_");
    SetSetListEnabled(templates, false);
}

std::shared_ptr<Balloon> BalloonSurface::AddBalloon(const TPoint& anchor, const str& textKey,
                                                    const str& misplacedItem, bool imperishable)
{
    auto balloon = std::make_shared<Balloon>(*GetItemManager());
    balloon->SetTextKey(textKey);
    balloon->SetAnchor(anchor);
    balloon->SetSceneItemName(misplacedItem);
    balloon->SetKeptOpenBySceneItem(imperishable);
    m_balloons.push_back(balloon);
    return balloon;
}

void BalloonSurface::Update()
{
    VisualItemSurface::Update();
    if (m_balloons.empty())
        return;
    // The loop erases from m_balloons, which would invalidate its own iterators, so it walks a
    // copy. The copy also keeps a removed balloon alive until the loop is done.
    const std::vector<std::shared_ptr<Balloon>> balloons = m_balloons;
    for (const std::shared_ptr<Balloon>& balloon : balloons) {
        balloon->GetSequencer()->Update();
        if (balloon->GetVisibility() == ElementVisibility::kHidden)
            m_balloons.erase(std::remove(m_balloons.begin(), m_balloons.end(), balloon), m_balloons.end());
    }
}

void BalloonSurface::DrawContent()
{
    for (const std::shared_ptr<Balloon>& balloon : m_balloons)
        balloon->Draw();
}

void BalloonSurface::TakeOnShownBalloon(const std::vector<std::shared_ptr<Balloon>>& balloons,
                                        const TPoint& point, bool& handled)
{
    for (const std::shared_ptr<Balloon>& balloon : balloons) {
        if (handled)
            return;
        if (balloon->GetVisibility() == ElementVisibility::kShown && balloon->HitTest(point))
            handled = true;
    }
}

void BalloonSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseMove(point, handled);
    TakeOnShownBalloon(m_balloons, point, handled);
}

void BalloonSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseDown(point, handled);
    const std::vector<std::shared_ptr<Balloon>> balloons = m_balloons;
    TakeOnShownBalloon(balloons, point, handled);
}

void BalloonSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseUp(point, handled);
    if (handled)
        return;
    // A balloon's answer to the release may close it, so the loop does not rely on the member list
    // staying unchanged. Balloons after the one that takes the release are still called, with
    // handled already true.
    const std::vector<std::shared_ptr<Balloon>> balloons = m_balloons;
    for (const std::shared_ptr<Balloon>& balloon : balloons)
        balloon->OnMouseUp(point, handled);
}

void BalloonSurface::OnMouseLeave()
{
    VisualItemSurface::OnMouseLeave();
}

void InstallBalloonSurface()
{
    // The check makes a repeated install harmless to the type already registered.
    if (!IsSurfaceTypeRegistered(BalloonSurface::kTypeName))
        RegisterSurfaceType(BalloonSurface::kTypeName,
                            [](const str& root) { return std::make_shared<BalloonSurface>(root); });
}

} // namespace zandor_interactive
