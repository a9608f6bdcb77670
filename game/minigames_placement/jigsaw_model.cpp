/*
 * Holds the jigsaw as index lists over one array of parts: components group indices that move as
 * one, the free list runs from bottom to top, and the hand and the turn are indices into the
 * components. A press lifts a component out of the free list, moves shift it, and a release turns,
 * places, joins or drops it. Scatter builds the lists, so it has to run after the parts are added
 * and before the first press. A turn begins on release but changes the parts in FinishTurn, which
 * the caller invokes once its timer has ended.
 */
#include "game/minigames_placement/jigsaw_model.h"

#include "game/core/fatal_error.h"

#include "core/platform/mersenne_twister.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr float kQuarterTurn = 1.5707963f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kUpright = 0.5235988f; // 30 degrees either way

} // namespace

int JigsawModel::PartNumberOf(const str& name)
{
    str text = name;
    const int at = text.Find("part");
    if (at < 0)
        return 0;
    str rest = text.Substr(at + 4);
    const int number = rest.ToInt();
    // The range check also keeps the number a valid index into the neighbour table. "x_pr_part12"
    // gives 12, while "a_pr_part21" gives 0.
    return number >= 1 && number <= kMostParts ? number : 0;
}

bool JigsawModel::IsInPlace(const TVec2& slotPosition, const TVec2& partPosition, float radians)
{
    if (std::fabs(slotPosition.x - partPosition.x) > kInPlaceDistance ||
        std::fabs(slotPosition.y - partPosition.y) > kInPlaceDistance)
        return false;
    // Whole turns are folded away first, then both ends of the circle count as upright: 359
    // degrees lies above 330 and passes, 720 folds to 0 and passes, 270 fails.
    float r = std::fabs(radians);
    if (r >= kTwoPi)
        r = std::fmod(r, kTwoPi);
    return r < kUpright || r > kTwoPi - kUpright;
}

void JigsawModel::SetNeighbours(int lower, int higher, bool neighbours)
{
    if (lower >= 1 && lower <= kMostParts && higher >= 1 && higher <= kMostParts)
        m_neighbours[lower][higher] = neighbours;
}

bool JigsawModel::AreNeighbours(size_t a, size_t b) const
{
    const int p = m_parts[a].number;
    const int q = m_parts[b].number;
    if (p == 0 || q == 0 || p == q)
        return false;
    // The table is read from the lower number's row whatever the argument order, so parts numbered
    // 5 and 2 both ways look up row 2, column 5.
    return p < q ? m_neighbours[p][q] : m_neighbours[q][p];
}

// The returned index is what the lists, the components and the hit test use for this part. The
// part joins no list here and cannot be picked until Scatter has run.
size_t JigsawModel::AddPart(const str& name, const TVec2& slotPosition, const TVec2& slotDisplay,
                            const TVec2& slotCentre, const TVec2& offset)
{
    Part part;
    part.name = name;
    part.number = PartNumberOf(name);
    part.slotPosition = slotPosition;
    part.slotDisplay = slotDisplay;
    part.slotCentre = slotCentre;
    part.offset = offset;
    m_parts.push_back(part);
    return m_parts.size() - 1;
}

void JigsawModel::Scatter(MersenneTwister& random)
{
    m_clicks.Reset();
    m_free.clear();
    m_placed.clear();
    m_components.clear();
    m_held = kNone;
    m_turning = kNone;
    m_turnRunning = false;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        Part& part = m_parts[i];
        m_free.push_back(i);
        part.placed = false;
        part.dragOffset = TVec2(0.0f, 0.0f);
        const TVec2& slot = part.slotDisplay;
        int32_t x = 0;
        int32_t y = 0;
        // Both coordinates are drawn again if either one is too close. With a slot at x 200, any x
        // from 186 to 214 is rejected, however far off y is.
        do {
            x = kScatterLeft + RandomBelow(random, kScatterWidth);
            y = kScatterTop + RandomBelow(random, kScatterHeight);
        } while (std::fabs(float(x) - slot.x) < kScatterClearance ||
                 std::fabs(float(y) - slot.y) < kScatterClearance);
        part.position = TVec2(float(x), float(y));
        part.quarterTurns = RandomBelow(random, 4);
        m_components.push_back(Component{i});
    }
}

// After Scatter every part belongs to exactly one component, and a join moves parts without
// breaking that, so a failed search means the lists are corrupt.
size_t JigsawModel::FindComponent(size_t part) const
{
    for (size_t c = 0; c < m_components.size(); ++c)
        if (std::find(m_components[c].begin(), m_components[c].end(), part) != m_components[c].end())
            return c;
    FatalError("Component for this set not found");
}

// The pointer leads into the component list, so it must not be kept across a Scatter or a release
// that joins.
const JigsawModel::Component* JigsawModel::GetHeldComponent() const
{
    return m_held == kNone ? nullptr : &m_components[m_held];
}

const JigsawModel::Component* JigsawModel::GetTurningComponent() const
{
    return m_turning == kNone ? nullptr : &m_components[m_turning];
}

TVec2 JigsawModel::GetComponentCentre(const Component& component) const
{
    TVec2 sum(0.0f, 0.0f);
    for (size_t part : component) {
        sum.x += m_parts[part].position.x;
        sum.y += m_parts[part].position.y;
    }
    // An empty component divides by 1 and yields (0, 0) instead of dividing by zero.
    const float n = float(component.empty() ? 1 : component.size());
    return TVec2(sum.x / n, sum.y / n);
}

void JigsawModel::Lift(size_t component)
{
    for (size_t part : m_components[component])
        m_free.erase(std::remove(m_free.begin(), m_free.end(), part), m_free.end());
}

// Appending puts the component on top, because Press searches the free list from the back. Call it
// once per Lift, or the parts are listed twice.
void JigsawModel::Drop(size_t component)
{
    for (size_t part : m_components[component])
        m_free.push_back(part);
}

void JigsawModel::UpdateDragOffsets()
{
    if (m_held == kNone)
        return;
    const TVec2 c = GetComponentCentre(m_components[m_held]);
    for (size_t part : m_components[m_held]) {
        const TVec2 d = m_parts[part].GetDisplayPosition();
        m_parts[part].dragOffset = TVec2(d.x - c.x, d.y - c.y);
    }
}

bool JigsawModel::Press(const TPoint& point, uint32_t now, const HitTest& hit)
{
    // The click is recorded before the refusal below, so the detector also sees presses made while
    // a turn runs.
    m_clicks.Press(now);
    m_pressPoint = point;
    if (m_turnRunning)
        return false;
    // A release that never came leaves a component in the hand; it goes back
    // among the free parts before another is picked.
    if (m_held != kNone) {
        Drop(m_held);
        m_held = kNone;
    }
    for (auto it = m_free.rbegin(); it != m_free.rend(); ++it) {
        if (!hit(*it, point))
            continue;
        m_held = FindComponent(*it);
        Lift(m_held);
        const TVec2 c = GetComponentCentre(m_components[m_held]);
        UpdateDragOffsets();
        // The distance from pointer to centre is kept so the component does not jump to the
        // pointer. A part at x 600.7 grabbed at 605 stores -5, and a pointer at 635 then puts it
        // at 630.
        m_dragOffset = TPoint(int32_t(c.x) - point.x, int32_t(c.y) - point.y);
        return true;
    }
    return false;
}

bool JigsawModel::Move(const TPoint& point)
{
    if (m_held == kNone)
        return false;
    UpdateDragOffsets();
    // The clamp applies to the component's centre, so outer parts of a large component can pass
    // these limits.
    const TVec2 target(ClampTo(float(point.x + m_dragOffset.x), kDragLow, kDragRight),
                       ClampTo(float(point.y + m_dragOffset.y), kDragLow, kDragBottom));
    for (size_t part : m_components[m_held]) {
        Part& p = m_parts[part];
        p.position = TVec2(target.x + p.dragOffset.x, target.y + p.dragOffset.y);
    }
    return true;
}

JigsawModel::Release JigsawModel::OnRelease(const TPoint& point, uint32_t now)
{
    if (m_turnRunning) {
        if (m_held == kNone)
            return Release::Nothing;
        Drop(m_held);
        m_held = kNone;
        return Release::DroppedWhileTurning;
    }
    if (m_held == kNone)
        return Release::Nothing;
    // TakeRelease stands first so that the detector handles the release even when the pointer has
    // moved too far for a turn.
    if (m_clicks.TakeRelease(now) && IsWithinClickRadius(m_pressPoint, point)) {
        m_turning = m_held;
        m_dragOffset = TPoint(0, 0);
        // The pivot is fixed now and used again in FinishTurn. The parts return to the free list
        // meanwhile, which leaves component indices unchanged.
        m_turnPivot = GetComponentCentre(m_components[m_turning]);
        m_turnRunning = true;
        Drop(m_held);
        m_held = kNone;
        return Release::Turned;
    }
    Release result = Release::Dropped;
    // Placing is tried before joining. Both settle the lists themselves, so Drop belongs to the
    // last branch alone: after a join m_held is already kNone and would index past the components.
    if (TryPlace())
        result = Release::Placed;
    else if (TryJoin())
        result = Release::Joined;
    else
        Drop(m_held);
    m_held = kNone;
    return result;
}

// The component stays where it was dragged and is not tested for placing or joining.
void JigsawModel::Leave()
{
    if (m_held == kNone)
        return;
    Drop(m_held);
    m_held = kNone;
}

void JigsawModel::StopTurn()
{
    m_turnRunning = false;
    m_turning = kNone;
}

void JigsawModel::LetGo()
{
    Leave();
    StopTurn();
}

void JigsawModel::FinishTurn()
{
    m_turnRunning = false;
    if (m_turning == kNone)
        return;
    for (size_t part : m_components[m_turning]) {
        Part& p = m_parts[part];
        p.quarterTurns = (p.quarterTurns + 1) % 4;
        // The display position must be read before the offset is cleared, or the part would jump
        // by that offset. With pivot (550, 500), a part shown at (600, 500) ends at (550, 450).
        const TVec2 d = p.GetDisplayPosition();
        const TVec2 turned = TurnQuarters(TVec2(d.x - m_turnPivot.x, d.y - m_turnPivot.y), 1);
        p.offset = TVec2(0.0f, 0.0f);
        p.position = TVec2(m_turnPivot.x + turned.x, m_turnPivot.y + turned.y);
    }
    m_turning = kNone;
}

bool JigsawModel::TryPlace()
{
    if (m_held == kNone)
        return false;
    const Component& held = m_components[m_held];
    // The first part decides for the whole component, since joined parts share one turn and their
    // slot spacing. Shown at (250, 260) with its slot centre at (200, 200), it is 50 and 60 off
    // and snaps.
    const Part& first = m_parts[held.front()];
    if (first.quarterTurns != 0)
        return false;
    const TVec2 d = first.GetDisplayPosition();
    if (std::fabs(first.slotCentre.x - d.x) > kSnapDistance ||
        std::fabs(first.slotCentre.y - d.y) > kSnapDistance)
        return false;
    for (size_t part : held) {
        Part& p = m_parts[part];
        p.position = p.slotDisplay;
        p.placed = true;
        m_free.erase(std::remove(m_free.begin(), m_free.end(), part), m_free.end());
        m_placed.push_back(part);
    }
    StopTurn();
    return true;
}

bool JigsawModel::HasPlacedPart(const Component& component) const
{
    for (size_t part : component)
        if (m_parts[part].placed)
            return true;
    return false;
}

bool JigsawModel::TryJoin()
{
    if (m_held == kNone)
        return false;
    // One part's turn stands for the component: joins demand equal turns and FinishTurn turns
    // every member.
    const int turns = m_parts[m_components[m_held].front()].quarterTurns;
    for (size_t g = 0; g < m_components.size(); ++g) {
        const Component& other = m_components[g];
        // A component already on its slots cannot take more parts: they
        // would be placed without being listed as placed.
        if (g == m_held || other.empty() || m_parts[other.front()].quarterTurns != turns ||
            HasPlacedPart(other))
            continue;
        for (size_t h : m_components[m_held]) {
            for (size_t q : other) {
                if (!AreNeighbours(h, q))
                    continue;
                const TVec2 pH = m_parts[h].GetDisplayPosition();
                const TVec2 pQ = m_parts[q].GetDisplayPosition();
                const TVec2 dv(m_parts[q].slotDisplay.x - m_parts[h].slotDisplay.x,
                               m_parts[q].slotDisplay.y - m_parts[h].slotDisplay.y);
                // This is where the neighbour should lie relative to the held part. For slots 100
                // pixels apart, a held part at (605, 420) expects (705, 420); a neighbour at (700,
                // 410) fits, and the shift is (-5, -10).
                const TVec2 off = TurnQuarters(dv, m_parts[h].quarterTurns);
                if (std::fabs(pH.x + off.x - pQ.x) > kSnapDistance ||
                    std::fabs(pH.y + off.y - pQ.y) > kSnapDistance)
                    continue;
                const TVec2 shift(pQ.x - off.x - pH.x, pQ.y - off.y - pH.y);
                Component moved = m_components[m_held];
                for (size_t part : moved) {
                    Part& p = m_parts[part];
                    const TVec2 d = p.GetDisplayPosition();
                    p.position = TVec2(d.x + shift.x, d.y + shift.y);
                    // Held parts go behind the existing ones, so the first part of the joined-into
                    // component remains the one TryPlace tests.
                    m_components[g].push_back(part);
                }
                // Drop needs the held component and must precede the erase, which moves later
                // indices down by one. The loops run over vectors changed here, so the method
                // returns at once.
                Drop(m_held);
                m_components.erase(m_components.begin() + long(m_held));
                m_held = kNone;
                StopTurn();
                return true;
            }
        }
    }
    return false;
}

// The placed flag is not consulted: an upright part lying within the tolerance counts. Without
// parts the result is true.
bool JigsawModel::IsSolved() const
{
    for (const Part& part : m_parts)
        if (!IsInPlace(part.slotPosition, part.position, float(part.quarterTurns) * kQuarterTurn))
            return false;
    return true;
}

// The placed flags also stay as they are.
void JigsawModel::MoveAllToSlots()
{
    for (Part& part : m_parts) {
        part.position = part.slotDisplay;
        part.quarterTurns = 0;
    }
}

} // namespace zandor_interactive
