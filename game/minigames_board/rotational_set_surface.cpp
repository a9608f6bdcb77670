/*
 * Puts the ring puzzle on screen: reads its configuration, turns clicks into ring steps, draws
 * rings, items and tinted markers, and plays a finish animation before completing. BuildVisuals
 * fills a RotationalSet and picture lists that run parallel to it, so one index names the same
 * ring, marker or catalogue entry in both. Clicks change the set, and drawing reads angles, slots
 * and marker states back from it. Once a click solves the puzzle, or Skip lays the solution,
 * StartFinish runs the animation, whose end leads to Complete.
 */
#include "game/minigames_board/rotational_set_surface.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/table_readers.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"
#include "core/script/sprite.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

using FinishHandler = ParametricHandler<RotationalSetSurface, std::shared_ptr<Sequencer>>;

const char* const kConfigScript = "basic_surface";
const char* const kBlockedText = "rotational_set@tlp@cyrcle_blocked";

RotationalSet::RandomRange g_random;

int RandomRange(int lo, int hi)
{
    // A source given through SetRandomRange goes before the platform's and serves every surface of
    // this type; setting an empty one brings the platform's draws back.
    if (g_random)
        return g_random(lo, hi);
    return TPlatform::Instance() != nullptr ? TPlatform::Instance()->RandRange(lo, hi) : lo;
}

// A table's number truncated toward zero; 0 when absent.
int32_t ReadInt(TLuaTable& table, const char* key)
{
    const double value = std::trunc(table.GetNumber(key, 0.0));
    // The negated test also catches NaN, for which both comparisons are false, so the cast is
    // reached only by a value that fits: 2.9 gives 2, while 3e9 gives 0.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return int32_t(value);
}

int32_t ReadIntAt(TLuaTable& table, unsigned index)
{
    const double value = std::trunc(table.GetNumberAt(index, 0.0));
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return int32_t(value);
}

std::unique_ptr<TLuaTable> RequireTable(TLuaTable& table, const char* key, const str& surface)
{
    std::unique_ptr<TLuaTable> found = table.GetTable(key);
    if (!found)
        FatalError(Format("Surface %s: '%s' is missing", surface, str(key)));
    return found;
}

} // namespace

// A wrong marker is drawn as it is; the partial blue is drawn overbright.
TColor RotationalSetSurface::MarkerTint(int32_t state)
{
    switch (state) {
    case RotationalSet::kWrong:
        return TColor(1.0f, 1.0f, 1.0f, 1.0f);
    case RotationalSet::kPartial:
        return TColor(0.0f, 0.0f, 6.0f, 1.0f);
    case RotationalSet::kCorrect:
        return TColor(0.0f, 1.0f, 0.0f, 1.0f);
    default:
        FatalError("Unknown Correctness state!");
    }
}

RotationalSetSurface::RotationalSetSurface(const str& root) : MiniGameSurface(root)
{
    SetTypeName("rotational_set_surface");
}

// The lock succeeds only while a finish is under way and its sequencer still lives. A handler left
// on it would point to a destroyed surface.
RotationalSetSurface::~RotationalSetSurface()
{
    // The finish animation is the game's and may outlive the puzzle.
    if (std::shared_ptr<Sequencer> finish = m_finishSequencer.lock())
        Unsubscribe(new FinishHandler(this, &RotationalSetSurface::OnFinishAnimationEnded), finish->Finished);
}

void RotationalSetSurface::SetRandomRange(RotationalSet::RandomRange random)
{
    g_random = std::move(random);
}

uint32_t RotationalSetSurface::Now()
{
    ClockManager* clocks = GetClockManager();
    const std::shared_ptr<TClock> clock = clocks != nullptr ? clocks->GetCurrentClock() : nullptr;
    return clock ? clock->GetTime() : 0;
}

// The order matters: BuildPuzzle deals into the set that ReadPuzzleConfig creates and fills.
void RotationalSetSurface::BuildVisuals()
{
    LoadConfigurationTable();
    ReadPuzzleConfig();
    BuildPuzzle();
}

// The set is disabled and the drawing methods here place its first picture themselves, as often as
// they need. The returned pointer is borrowed, not owned.
Image* RotationalSetSurface::TakePicture(const str& setName)
{
    VisualItemSet* set = GetItemManager()->GetSet(setName, false);
    set->SetEnabled(false);
    Image* picture = set->GetItem(0) != nullptr ? set->GetItem(0)->GetImage() : nullptr;
    if (picture == nullptr)
        FatalError(Format("Surface %s: the set %s has no picture", GetName(), setName));
    return picture;
}

void RotationalSetSurface::ReadPuzzleConfig()
{
    std::unique_ptr<TLuaTable> script = LoadConfigScript(*this, kConfigScript);
    if (!script)
        FatalError(Format("Surface %s: 'config' is missing", GetName()));
    std::unique_ptr<TLuaTable> config = RequireTable(*script, "config", GetName());
    const int32_t slots = ReadInt(*config, "NumOfItemsOnCyrcle");
    // With one slot Deal could draw only offset 0 and would repeat forever, looking for one that
    // differs from the previous.
    if (slots < 2)
        FatalError(Format("Surface %s: 'NumOfItemsOnCyrcle' is %i; a ring needs at least 2 slots", GetName(),
                          int(slots)));
    const int32_t step = ReadInt(*config, "RotationStepLen");
    // GetAngle divides by the step, so 0 must not pass, and a negative value would become huge in
    // the unsigned cast below.
    if (step < 1)
        FatalError(
            Format("Surface %s: 'RotationStepLen' is %i; a step lasts at least 1 ms", GetName(), int(step)));
    // The new set starts with empty lists, so the picture lists are emptied with it; old entries
    // would shift the shared indices.
    m_set = std::make_unique<RotationalSet>(slots, uint32_t(step));
    m_rings.clear();
    m_markers.clear();
    m_itemPictures.clear();
    // Rings are read before markers because ReadMarkers checks its ring numbers against m_rings.
    std::unique_ptr<TLuaTable> cyrcles = RequireTable(*config, "Cyrcles", GetName());
    ForEachSubtable(*cyrcles, this, &RotationalSetSurface::ReadCyrcle);
    for (const char* group : {"InnerMarkers", "OuterMarkers"})
        ReadMarkers(*RequireTable(*config, group, GetName()));
    ReadItemPrototypes(*RequireTable(*config, "Items", GetName()));
}

void RotationalSetSurface::ReadCyrcle(TLuaTable& entry)
{
    RingPicture ring;
    ring.image = TakePicture(entry.GetString("GraphicsSet", str()));
    ring.radius = float(entry.GetNumber("Radius", 0.0));
    const int32_t direction = ReadInt(entry, "Rotation");
    // An absent 'Rotation' reads as 0 and stops here, so AddRing gets only the three known
    // directions. The message counts rings from 1, whereas 'ParcialCheckingRange' counts them from
    // 0.
    if (direction < RotationalSet::kClockwise || direction > RotationalSet::kBlocked)
        FatalError(Format("Unknown cyrcle direction: surface %s, ring %u, 'Rotation' %i", GetName(),
                          unsigned(m_rings.size() + 1), int(direction)));
    m_set->AddRing(direction);
    m_rings.push_back(ring);
}

void RotationalSetSurface::ReadMarkers(TLuaTable& group)
{
    // The centre picture is only measured, and is read straight from its set because TakePicture
    // would disable that set.
    VisualItemSet* centreSet = GetItemManager()->GetSet(group.GetString("CenterSet", str()), false);
    const Image* centrePicture =
        centreSet->GetItem(0) != nullptr ? centreSet->GetItem(0)->GetImage() : nullptr;
    if (centrePicture == nullptr)
        FatalError(Format("Surface %s: the set %s has no picture", GetName(), centreSet->GetName()));
    const TVec2 centre(centrePicture->GetPosition().x + centrePicture->GetOffset().x,
                       centrePicture->GetPosition().y + centrePicture->GetOffset().y);
    const float radius = float(group.GetNumber("Radius", 0.0));
    Image* picture = TakePicture(group.GetString("MarkerSet", str()));
    std::vector<int32_t> range;
    std::unique_ptr<TLuaTable> rangeTable = RequireTable(group, "ParcialCheckingRange", GetName());
    // Table entries count from 1, the ring numbers they hold from 0. An empty range is accepted
    // and makes the group's markers at least partial, as CheckMarker holds for an empty list.
    for (unsigned i = 1; i <= rangeTable->GetLength(); ++i) {
        const int32_t ring = ReadIntAt(*rangeTable, i);
        if (ring < 0 || size_t(ring) >= m_rings.size())
            FatalError(Format("Surface %s: 'ParcialCheckingRange' names the ring %i; the rings are 0 to %i",
                              GetName(), int(ring), int(m_rings.size()) - 1));
        range.push_back(ring);
    }
    std::unique_ptr<TLuaTable> positions = RequireTable(group, "Positions", GetName());
    for (unsigned i = 1; i <= positions->GetLength(); ++i) {
        const int32_t position = ReadIntAt(*positions, i);
        if (position < 0 || position >= m_set->GetItemsPerRing())
            FatalError(Format("Surface %s: 'Positions' holds %i; the slots are 0 to %i", GetName(),
                              int(position), int(m_set->GetItemsPerRing() - 1)));
        MarkerPicture marker;
        marker.image = picture;
        marker.angle = m_set->GetSlotAngle(position);
        // Angles run clockwise from straight up and y grows downward, hence plus sine for x and
        // minus cosine for y: with 8 slots, position 2 is 90 degrees and lies one radius to the
        // right of the centre.
        marker.screenPosition =
            TVec2(centre.x + radius * std::sin(marker.angle), centre.y - radius * std::cos(marker.angle));
        m_set->AddMarker(position, range);
        m_markers.push_back(marker);
    }
}

void RotationalSetSurface::ReadItemPrototypes(TLuaTable& items)
{
    ForEachSubtable(items, [this](TLuaTable& entry, unsigned) {
        // Picture and item are added in the same callback because the catalogue index in a slot
        // also picks from m_itemPictures.
        m_itemPictures.push_back(TakePicture(entry.GetString("Set", str())));
        RotationalSet::Item item;
        item.shape = ReadInt(entry, "Shape");
        item.color = ReadInt(entry, "Color");
        item.number = ReadInt(entry, "Number");
        item.pattern = ReadInt(entry, "Pattern");
        m_set->AddItem(item);
    });
}

void RotationalSetSurface::BuildPuzzle()
{
    m_set->Build(&RandomRange);
}

void RotationalSetSurface::Update()
{
    MiniGameSurface::Update();
    // A ring takes no new step until this call has cleared its turning flag.
    if (IsConfigured() && m_set)
        m_set->Update(Now());
}

void RotationalSetSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    if (m_finished || !m_set)
        return;
    // Where ring pictures overlap, the ring read first takes the click.
    for (size_t ring = 0; ring < m_rings.size(); ++ring)
        if (m_rings[ring].image->HitTest(point, 0)) {
            TurnRing(ring);
            handled = true;
            break;
        }
    // This also runs when no ring was hit. A turn's offset changes at the click, so the finish may
    // start while the last step is still being shown.
    if (m_set->CheckAllMarkers())
        StartFinish();
}

void RotationalSetSurface::TurnRing(size_t ring)
{
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (m_set->GetRings()[ring].direction == RotationalSet::kBlocked) {
        if (hud)
            hud->ShowStatusMessage(GetLocalizedText(kBlockedText), false);
        return;
    }
    if (hud)
        hud->ShowStatusMessage(str(), false);
    // The result is dropped: a click on a ring still turning moves nothing, yet OnMouseUp counts
    // it as handled.
    m_set->Rotate(ring, Now());
}

void RotationalSetSurface::StartFinish()
{
    // From here on OnMouseUp and Skip return early, so neither starts a second finish.
    m_finished = true;
    // Nothing is left to reset or skip while the finish runs.
    HidePlayButtons();
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr)
        FatalError(Format("Can not locate animation with name %s", str(kFinishAnimation)));
    const std::shared_ptr<Sequencer> sequencer =
        animations->GetAnimation(kFinishAnimation, false)->GetSequencer();
    // Subscribing comes before the restart so that the end of the run cannot be missed.
    Subscribe(new FinishHandler(this, &RotationalSetSurface::OnFinishAnimationEnded), sequencer->Finished);
    m_finishSequencer = sequencer;
    sequencer->Restart();
}

void RotationalSetSurface::OnFinishAnimationEnded(std::shared_ptr<Sequencer> sequencer)
{
    // Without this, a later run of the same animation would complete the puzzle again. The reset
    // below then tells the destructor that nothing is left to undo.
    if (sequencer)
        Unsubscribe(new FinishHandler(this, &RotationalSetSurface::OnFinishAnimationEnded),
                    sequencer->Finished);
    m_finishSequencer.reset();
    Complete(m_skipped);
}

void RotationalSetSurface::Skip()
{
    MiniGameSurface::Skip();
    // A finish already running ends the puzzle once.
    if (m_finished)
        return;
    // Kept until the animation ends, when it is handed to Complete.
    m_skipped = true;
    // The rings turn to their solution for the finish's look, as a skip
    // shows every other puzzle solved.
    if (m_set)
        m_set->LaySolution();
    StartFinish();
}

void RotationalSetSurface::Restart()
{
    if (!m_set)
        return;
    // Rings, markers and catalogue stay. The slots must be emptied because Build clears them only
    // between its own deals, not before the first.
    m_set->ClearItems();
    BuildPuzzle();
}

void RotationalSetSurface::DrawContent()
{
    MiniGameSurface::DrawContent();
    if (!m_set)
        return;
    for (size_t marker = 0; marker < m_markers.size(); ++marker)
        DrawMarker(marker);
    // One time serves all rings, so they are drawn as of the same moment.
    const uint32_t now = Now();
    for (size_t ring = 0; ring < m_rings.size(); ++ring)
        DrawRing(ring, now);
}

void RotationalSetSurface::DrawMarker(size_t index)
{
    const MarkerPicture& marker = m_markers[index];
    Image& picture = *marker.image;
    const TColor tint = MarkerTint(m_set->GetMarkers()[index].state);
    if (!picture.GetSprite())
        return;
    TDrawParams& params = picture.GetSprite()->GetParams();
    // The group's markers share this sprite, so the tint is set for each draw and put back to
    // white afterwards; otherwise it would stay on the sprite.
    params.colour = tint;
    picture.DrawAt(TVec2(1.0f, 1.0f), marker.screenPosition, params.alpha, marker.angle, 0);
    params.colour = TColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void RotationalSetSurface::DrawRing(size_t index, uint32_t now)
{
    const RingPicture& ring = m_rings[index];
    const float angle = m_set->GetAngle(index, now);
    ring.image->DrawRotated(angle);
    const TVec2 centre(ring.image->GetPosition().x + ring.image->GetOffset().x,
                       ring.image->GetPosition().y + ring.image->GetOffset().y);
    const float step = RotationalSet::kTwoPi / float(m_set->GetItemsPerRing());
    const std::vector<int32_t>& slots = m_set->GetRings()[index].slots;
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot] < 0)
            continue;
        // The slot's own angle plus the ring's agrees with ShownSlot once the ring rests: with 8
        // slots and offset 3, slot 6 stands at 270 + 135 = 405, that is 45 degrees, which is
        // position 1. The same angle turns the picture, so items lean with their ring.
        const float b = float(slot) * step + angle;
        m_itemPictures[size_t(slots[slot])]->DrawAt(
            TVec2(1.0f, 1.0f),
            TVec2(centre.x + ring.radius * std::sin(b), centre.y - ring.radius * std::cos(b)), 1.0f, b, 0);
    }
}

} // namespace zandor_interactive
