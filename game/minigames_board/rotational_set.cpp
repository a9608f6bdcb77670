/*
 * Deals and plays a ring puzzle: slots are filled so that offset 0 on every ring solves it, then
 * the turnable rings are shifted away. Rings, markers and catalogue entries must be added before
 * Build, which repeats Deal, SolvableWithin and ClearItems until the start is far enough from a
 * solution. Afterwards Rotate changes an offset at once and Update only ends the visible step, so
 * CheckAllMarkers judges the new position straight away while GetAngle still shows the ring on its
 * way.
 */
#include "game/minigames_board/rotational_set.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

void RotationalSet::AddRing(int32_t direction)
{
    Ring ring;
    ring.direction = direction;
    ring.slots.assign(size_t(m_itemsPerRing), -1);
    m_rings.push_back(std::move(ring));
}

// Deal and CheckMarker use these values directly as indices, so the position must lie within 0 to
// m_itemsPerRing - 1 and the range must name rings that exist.
void RotationalSet::AddMarker(int32_t position, std::vector<int32_t> checkingRange)
{
    Marker marker;
    marker.position = position;
    marker.checkingRange = std::move(checkingRange);
    m_markers.push_back(std::move(marker));
}

// Open attributes are drawn in a copy, so rings given the same request may get different items. A
// fully open request can ask for any of 3 * 3 * 2 * 3 = 54 combinations, so the catalogue needs
// each of them; of duplicates the first is taken.
int32_t RotationalSet::FindItem(const RandomRange& random, Item wanted) const
{
    if (wanted.shape == 0)
        wanted.shape = random(1, 3);
    if (wanted.color == 0)
        wanted.color = random(1, 3);
    if (wanted.number == 0)
        wanted.number = random(1, 2);
    if (wanted.pattern == 0)
        wanted.pattern = random(1, 3);
    for (size_t i = 0; i < m_catalogue.size(); ++i) {
        const Item& item = m_catalogue[i];
        if (item.shape == wanted.shape && item.color == wanted.color && item.number == wanted.number &&
            item.pattern == wanted.pattern)
            return int32_t(i);
    }
    FatalError(
        Format("Can not find CyrcleItemPrototype which fits parameters - shape: %d, color %d, number %d, "
               "pattern %d",
               int(wanted.shape), int(wanted.color), int(wanted.number), int(wanted.pattern)));
}

void RotationalSet::ClearItems()
{
    for (Ring& ring : m_rings)
        std::fill(ring.slots.begin(), ring.slots.end(), -1);
}

void RotationalSet::Build(const RandomRange& random)
{
    // A deal whose scrambled start holds every marker, or comes to it within
    // a click or two, is no puzzle: deal again. A catalogue or a ring count
    // that leaves no other start keeps the last deal.
    const int kMostDeals = 64;
    const int kTurnsAtLeast = 3;
    for (int deal = 1;; ++deal) {
        Deal(random);
        if (!SolvableWithin(kTurnsAtLeast - 1) || deal == kMostDeals) {
            // The search leaves the markers coloured for the last position it tried, so they are
            // coloured again for the real offsets.
            CheckAllMarkers();
            return;
        }
        // Away from the markers Deal fills only empty slots, so the old items must go first.
        ClearItems();
    }
}

bool RotationalSet::SolvableWithin(int turns)
{
    if (CheckAllMarkers())
        return true;
    if (turns <= 0)
        return false;
    // Each turnable ring is moved one step and the rest is tried with one turn fewer; the offset
    // goes back before the result is looked at, so a success restores it too. Three turnable rings
    // and two turns mean at most 1 + 3 + 9 = 13 checks.
    for (Ring& ring : m_rings) {
        if (ring.direction == kBlocked)
            continue;
        const int32_t was = ring.offset;
        // Adding m_itemsPerRing - 1 steps back without going negative: with 8 slots, offset 0
        // gives (0 + 7) % 8 = 7.
        const int32_t step = ring.direction == kCounterClockwise ? m_itemsPerRing - 1 : 1;
        ring.offset = (was + step) % m_itemsPerRing;
        const bool solvable = SolvableWithin(turns - 1);
        ring.offset = was;
        if (solvable)
            return true;
    }
    return false;
}

void RotationalSet::Deal(const RandomRange& random)
{
    for (const Marker& marker : m_markers) {
        const int first = random(0, 3);
        int second = random(0, 3);
        while (second == first)
            second = random(0, 3);
        const auto chosen = [&](int attribute) { return attribute == first || attribute == second; };
        Item shared;
        if (chosen(0))
            shared.shape = random(1, 3);
        if (chosen(1))
            shared.color = random(1, 3);
        if (chosen(2))
            shared.number = random(1, 1);
        if (chosen(3))
            shared.pattern = random(1, 3);
        // Blocked rings are included. The two chosen attributes agree on every ring, so at offset
        // 0 at most the other two differ and CheckMarker holds.
        for (Ring& ring : m_rings)
            ring.slots[size_t(marker.position)] = FindItem(random, shared);
    }
    for (Ring& ring : m_rings)
        for (int32_t& slot : ring.slots)
            if (slot < 0)
                slot = FindItem(random, Item());
    int32_t previous = 0;
    for (Ring& ring : m_rings) {
        // Blocked rings keep their offset, since no click could bring them back to the solution.
        if (ring.direction == kBlocked)
            continue;
        int32_t offset = random(0, m_itemsPerRing - 1);
        while (offset == previous)
            offset = random(0, m_itemsPerRing - 1);
        ring.offset = offset;
        previous = offset;
    }
}

int32_t RotationalSet::ShownSlot(size_t ring, int32_t position) const
{
    // An offset carries slots forward, so the lookup goes back by it: with 8 slots, offset 3 and
    // position 1, (8 - 3) % 8 + 1 = 6, and slot 6 moved on by 3 is 9 % 8 = 1.
    const uint32_t count = uint32_t(m_itemsPerRing);
    const uint32_t offset = uint32_t(m_rings[ring].offset);
    return int32_t(((count - offset) % count + uint32_t(position)) % count);
}

bool RotationalSet::CheckMarker(const std::vector<int32_t>& rings, int32_t position) const
{
    Item first;
    // Attributes once seen to differ; each counts once.
    bool differs[4] = {false, false, false, false};
    int differences = 0;
    bool haveFirst = false;
    for (int32_t ringIndex : rings) {
        const int32_t slot = m_rings[size_t(ringIndex)].slots[size_t(ShownSlot(size_t(ringIndex), position))];
        if (slot < 0)
            return false;
        const Item& item = m_catalogue[size_t(slot)];
        // Comparing with the first item is enough, because an attribute left unmarked equals the
        // first's on every ring. If one ring differs in shape and color and another in color and
        // number, three attributes are marked and the check fails.
        if (!haveFirst) {
            first = item;
            haveFirst = true;
            continue;
        }
        const int32_t seen[4] = {first.shape, first.color, first.number, first.pattern};
        const int32_t shown[4] = {item.shape, item.color, item.number, item.pattern};
        for (int a = 0; a < 4; ++a)
            if (!differs[a] && seen[a] != shown[a]) {
                differs[a] = true;
                ++differences;
            }
        if (differences > 2)
            return false;
    }
    return true;
}

bool RotationalSet::CheckAllMarkers()
{
    std::vector<int32_t> all(m_rings.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int32_t(i);
    bool solved = true;
    // The loop goes on after a failure so that every marker gets its state; with no markers the
    // result is true.
    for (Marker& marker : m_markers) {
        if (CheckMarker(all, marker.position)) {
            marker.state = kCorrect;
            continue;
        }
        solved = false;
        marker.state = CheckMarker(marker.checkingRange, marker.position) ? kPartial : kWrong;
    }
    return solved;
}

void RotationalSet::LaySolution()
{
    for (Ring& ring : m_rings) {
        ring.offset = 0;
        ring.turning = false;
    }
    CheckAllMarkers();
}

RotationalSet::Turn RotationalSet::Rotate(size_t index, uint32_t now)
{
    Ring& ring = m_rings[index];
    if (ring.direction == kBlocked)
        return Turn::Blocked;
    if (ring.turning)
        return Turn::Busy;
    int32_t offset = ring.offset;
    if (ring.direction == kClockwise)
        ++offset;
    else if (ring.direction == kCounterClockwise)
        --offset;
    else
        FatalError("Unknown cyrcle direction");
    if (offset < 0)
        offset = m_itemsPerRing - 1;
    if (offset >= m_itemsPerRing)
        offset = 0;
    ring.offset = offset;
    ring.turning = true;
    ring.rotationStart = now;
    return Turn::Started;
}

void RotationalSet::Update(uint32_t now)
{
    for (Ring& ring : m_rings)
        if (ring.turning && now - ring.rotationStart > m_stepMs)
            ring.turning = false;
}

float RotationalSet::GetAngle(size_t index, uint32_t now) const
{
    const Ring& ring = m_rings[index];
    const float angle = GetSlotAngle(ring.offset);
    if (!ring.turning)
        return angle;
    float step = kTwoPi / float(m_itemsPerRing);
    if (ring.direction == kCounterClockwise)
        step = -step;
    // Clamped because Update may not have ended an expired step yet. The part still to go is taken
    // off the target angle: with 8 slots, a clockwise step from 0 to 1 stands at 45 - 0.75 * 45 =
    // 11.25 degrees after a quarter of its time.
    const uint32_t elapsed = std::min(now - ring.rotationStart, m_stepMs);
    return angle - (1.0f - float(elapsed) / float(m_stepMs)) * step;
}

} // namespace zandor_interactive
