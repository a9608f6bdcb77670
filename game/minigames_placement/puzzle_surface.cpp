/*
 * Shows a jigsaw on screen and passes the player's input to a JigsawModel, which decides where
 * parts lie, how they are turned and what joins. After a change in the model, ShowPlace and
 * ShowRest copy the result into the visual sets, so the sets follow the model and not the other
 * way round. One timer ends a running quarter turn, another ends the look at the finished picture.
 * m_phase moves from kPlaying to kSolved to kFinished and decides which input, drawing and
 * completion still count.
 */
#include "game/minigames_placement/puzzle_surface.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/dialogs/game_window.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kTypeName = "puzzle_surface";
// A part finds its slot by having this text in its name replaced with kSlotText: x_pr_part3
// belongs to x_rg_slot3.
const char* const kPartText = "_pr_part";
const char* const kSlotText = "_rg_slot";
const char* const kFreeLayer = "_rg_freepartsrenderlayer";
const char* const kPlacedLayer = "_rg_placedpartsrenderlayer";
const char* const kCompletedPicture = "_pr_puzzlecompleted";
const char* const kLetterText = "txtLetter";
const char* const kLetterRegion = "mg_baghdad_museum_rg_textregion";
const char* const kTurnHintText = "txtTurnHint";
const char* const kDoneGuide = "mg_baghdad_museum_click_done";
const char* const kLetterAnimation = "LetterFadeIn";
const char* const kEffectSuffix = "_ef_mustr";
constexpr uint32_t kFadeInMs = 1000;
// Rotation comes in three units here: animations take degrees, SetRotation takes radians and the
// hit test takes a fraction of a full turn. One quarter turn is thus 90, 1.5707963 or 0.25.
constexpr float kQuarterDegrees = 90.0f;
constexpr float kQuarterRadians = 1.5707963f;
constexpr float kTwoPi = 6.2831853f;
// Red and green are lowered, so loose parts look bluish; the white placed tint gives a part its
// own colours back.
const TColor kFreeTint(0.6f, 0.6f, 1.0f, 1.0f);
const TColor kPlacedTint(1.0f, 1.0f, 1.0f, 1.0f);

// The image position of the set's first item, and the same with its display
// offset.
TVec2 ImagePosition(const VisualItemSet* set, bool withOffset)
{
    // A set without an item, or an item without an image, counts as lying at the origin.
    const VisualItem* item = FirstItemOf(set);
    const Image* image = item != nullptr ? item->GetImage() : nullptr;
    if (image == nullptr)
        return TVec2(0.0f, 0.0f);
    const TVec2& p = image->GetPosition();
    if (!withOffset)
        return p;
    return TVec2(p.x + image->GetOffset().x, p.y + image->GetOffset().y);
}

} // namespace

PuzzleSurface::PuzzleSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName(kTypeName);
}

PuzzleSurface::~PuzzleSurface()
{
    // The handler passed to Subscribe was not kept, so a new one with the same object and method
    // names it. The timers are shared and may outlive the puzzle; a handler left behind would then
    // call into a destroyed object. Both timers are null if BuildVisuals never ran.
    if (m_turnTimer)
        Unsubscribe(new ParametricHandler<PuzzleSurface, std::shared_ptr<Sequencer>>(
                        this, &PuzzleSurface::OnTurnFinished),
                    m_turnTimer->Finished);
    if (m_lookTimer)
        Unsubscribe(new ParametricHandler<PuzzleSurface, std::shared_ptr<Sequencer>>(
                        this, &PuzzleSurface::OnLookFinished),
                    m_lookTimer->Finished);
    UnhookRenderLayer(m_freeLayer, new SimpleHandler<PuzzleSurface>(this, &PuzzleSurface::DrawFreeParts));
    UnhookRenderLayer(m_placedLayer, new SimpleHandler<PuzzleSurface>(this, &PuzzleSurface::DrawPlacedParts));
}

void PuzzleSurface::Update()
{
    MiniGameSurface::Update();
    // The timers do not exist before BuildVisuals has created them, hence the null checks beside
    // IsConfigured.
    if (IsConfigured() && m_turnTimer)
        m_turnTimer->Update();
    if (IsConfigured() && m_lookTimer)
        m_lookTimer->Update();
}

void PuzzleSurface::ReadConfiguration()
{
    // Either table may be missing. The puzzle then still loads, and its parts can be dragged and
    // placed, but no neighbours are set.
    std::unique_ptr<TLuaTable> configuration =
        GetTypeScriptTable() != nullptr ? GetTypeScriptTable()->GetTable("configuration_table") : nullptr;
    std::unique_ptr<TLuaTable> neighbourhood =
        configuration ? configuration->GetTable("neighbourhood") : nullptr;
    if (!neighbourhood) {
        LogWarning("JIGSAW", Format("Jigsaw %s has no neighbourhood table: no parts join", GetName()));
        return;
    }
    // Rows and columns count from 1, like the part numbers. A row that is missing is skipped and
    // leaves its pairs as they were.
    for (int row = 1; row <= JigsawModel::kMostParts; ++row) {
        std::unique_ptr<TLuaTable> entries = neighbourhood->GetTableAt(row);
        if (!entries)
            continue;
        // Only the half above the diagonal is read: for parts 3 and 7 the entry at row 3, column 7
        // counts, and the one at row 7, column 3 is not looked at. A missing entry reads as 0.0,
        // which means no neighbours.
        for (int column = row + 1; column <= JigsawModel::kMostParts; ++column)
            m_model.SetNeighbours(row, column, entries->GetNumberAt(column, 0.0) > 0.0);
    }
}

void PuzzleSurface::BuildVisuals()
{
    LoadConfigurationTable();
    TPlatform* platform = TPlatform::Instance();
    // Without a platform the seed is 0, so the scattering repeats from run to run.
    m_random.Seed(platform != nullptr ? platform->Rand() : 0u);

    VisualItemManager& items = *GetItemManager();
    VisualItemSetList parts;
    items.FindSetsContaining(parts, kPartText);
    for (VisualItemSet* part : parts) {
        str slotName = part->GetName();
        slotName.Replace(kPartText, kSlotText);
        // The true lets a missing slot come back as null, so that the fatal message can name both
        // the slot and the part that wanted it.
        VisualItemSet* slot = items.GetSet(slotName, true);
        if (slot == nullptr)
            FatalError(Format("Can not find item %s which needs to be presented as slot for %s", slotName,
                              part->GetName()));
        const size_t index = m_model.AddPart(part->GetName(), ImagePosition(slot, false),
                                             ImagePosition(slot, true), slot->GetCenter(), TVec2(0.0f, 0.0f));
        // Number 0 marks a name without a usable number. This is only a warning: the part stays in
        // the puzzle and can still be laid on its slot.
        if (m_model.GetParts()[index].number == 0)
            LogWarning("JIGSAW", Format("Jigsaw part %s has no number from 1 to 20: it joins nothing",
                                        part->GetName()));
        // Both lists grow in step with the model's parts. All later code uses one index for the
        // model's part, its set and its slot, so no part may be added to one without the others.
        m_partSets.push_back(part);
        m_slotSets.push_back(slot);
    }
    // Runs before the timers are created, which is why StopTurnTimer has to accept a null timer.
    ScatterParts(false);

    // The parts are drawn from these two layer hooks. The returned layers are kept because the
    // destructor needs them to unhook.
    m_freeLayer = HookRenderLayer(items, kFreeLayer,
                                  new SimpleHandler<PuzzleSurface>(this, &PuzzleSurface::DrawFreeParts));
    m_placedLayer = HookRenderLayer(items, kPlacedLayer,
                                    new SimpleHandler<PuzzleSurface>(this, &PuzzleSurface::DrawPlacedParts));
    m_completedPicture = items.GetSetContaining(kCompletedPicture, false);
    m_completedPicture->SetEnabled(false);

    // At 600 ms this outlasts the 500 ms turn animation, so the parts have reached their new angle
    // before OnTurnFinished fixes them there.
    m_turnTimer = CreateBasicSequencer(kTurnTimerMs, true, true);
    Subscribe(new ParametricHandler<PuzzleSurface, std::shared_ptr<Sequencer>>(
                  this, &PuzzleSurface::OnTurnFinished),
              m_turnTimer->Finished);
    m_lookTimer = CreateBasicSequencer(kLookMs, true, true);
    Subscribe(new ParametricHandler<PuzzleSurface, std::shared_ptr<Sequencer>>(
                  this, &PuzzleSurface::OnLookFinished),
              m_lookTimer->Finished);

    // The region only tells where the letter's text belongs and is hidden once it has served.
    items.AdjustTextPosition(kLetterText, kLetterRegion);
    items.GetSet(kLetterRegion, false)->SetEnabled(false);
}

// Used for the first layout and for each restart. The turn timer is stopped before the model
// scatters, or the end of an old turn would be applied to the new layout.
void PuzzleSurface::ScatterParts(bool fadeIn)
{
    StopTurnTimer();
    m_model.Scatter(m_random);
    for (size_t i = 0; i < m_partSets.size(); ++i) {
        VisualItemSet* part = m_partSets[i];
        part->SetTint(kFreeTint);
        // A turn cut short leaves its animation on the set; it has to go before the new resting
        // rotation is given.
        part->RemoveAnimations(kAnimationRotation);
        part->RemoveAnimations(kAnimationTransparency);
        if (fadeIn)
            part->AddAnimation(kAnimationTransparency, CreateUniformKeyAnimation(kFadeInMs));
        // Disabled sets are left out of the ordinary drawing. DrawParts draws them explicitly with
        // kDrawWhenDisabled, at the depth of the free or placed layer.
        part->SetEnabled(false);
        m_slotSets[i]->SetEnabled(false);
        part->SetOffset(TVec2(0.0f, 0.0f));
        ShowPlace(i);
        // With quarterTurns at 3 the set gets about 4.712 radians here, and ShowRest gives the
        // same turn as 270 degrees.
        part->SetRotation(float(m_model.GetParts()[i].quarterTurns) * kQuarterRadians);
        ShowRest(i);
        part->ApplyAnimations();
    }
}

void PuzzleSurface::ShowPlace(size_t part)
{
    const JigsawModel::Part& p = m_model.GetParts()[part];
    m_partSets[part]->SetOffset(p.offset);
    m_partSets[part]->SetPosition(p.position);
}

void PuzzleSurface::ShowRest(size_t part)
{
    ShowConstantRotation(*m_partSets[part], float(m_model.GetParts()[part].quarterTurns) * kQuarterDegrees,
                         TVec2(0.0f, 0.0f));
}

void PuzzleSurface::StopTurnTimer()
{
    if (!m_turnTimer)
        return;
    m_turnTimer->Pause();
    // Rewinding as well as pausing drops the time already run, so a cancelled turn leaves nothing
    // over.
    m_turnTimer->Seek(0.0f);
}

void PuzzleSurface::DrawFreeParts()
{
    DrawParts(m_model.GetFreeParts());
    // The held component comes last, so it lies on top of the other free parts while it is
    // dragged.
    if (const JigsawModel::Component* held = m_model.GetHeldComponent())
        DrawParts(*held);
}

void PuzzleSurface::DrawPlacedParts()
{
    DrawParts(m_model.GetPlacedParts());
}

void PuzzleSurface::DrawParts(const std::vector<size_t>& parts)
{
    // Both layer hooks pass through here, so leaving kPlaying takes free, held and placed parts
    // off the screen together.
    if (m_phase != kPlaying)
        return;
    for (size_t part : parts)
        if (VisualItem* item = FirstItemOf(m_partSets[part]))
            item->Draw(1, false, VisualItem::kDrawWhenDisabled);
}

bool PuzzleSurface::HitPart(size_t part, const TPoint& point) const
{
    const VisualItem* item = FirstItemOf(m_partSets[part]);
    const Image* image = item != nullptr ? item->GetImage() : nullptr;
    if (image == nullptr)
        return false;
    // The place comes from the model but the angle from the visual item, whose rotation is in
    // radians and is divided down to a fraction of a turn. A part without an image cannot be hit.
    return image->HitTestAt(TVec2(1.0f, 1.0f), m_model.GetParts()[part].GetDisplayPosition(), point, 2,
                            item->GetRotation() / kTwoPi);
}

void PuzzleSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled)
        return;
    GameplaySurface::OnMouseDown(point, handled);
    if (m_phase == kFinished)
        return;
    // A press anywhere counts here, not only one on the picture.
    if (m_phase == kSolved) {
        // The player has looked enough: on at once.
        Finish();
        return;
    }
    // The model picks the part, asking HitPart about each candidate it considers. The time goes
    // along because a double click is told from two single clicks by the clock. The answer
    // replaces whatever the base handler left in handled.
    handled = m_model.Press(point, CurrentClockMs(),
                            [this](size_t part, const TPoint& p) { return HitPart(part, p); });
}

void PuzzleSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    // A true answer means that a component is held, so it is dereferenced below without a check.
    // Joined parts move as one, hence the loop over the whole component.
    if (!m_model.Move(point))
        return;
    for (size_t part : *m_model.GetHeldComponent())
        ShowPlace(part);
    handled = true;
}

// Call only after the model has reported Release::Turned: the turning component is dereferenced
// unchecked.
void PuzzleSurface::StartTurn()
{
    const TVec2& pivot = m_model.GetTurnPivot();
    for (size_t part : *m_model.GetTurningComponent()) {
        // Each part turns about the shared pivot, given relative to its own position, so that
        // joined parts swing round as one piece. With the pivot at (500, 300), a part at (436,
        // 300) gets (64, 0).
        const TVec2 d = m_model.GetParts()[part].GetDisplayPosition();
        std::shared_ptr<Sequencer> timeline = CreateBasicSequencer(kTurnMs, true, false);
        m_partSets[part]->AddAnimation(
            kAnimationRotation,
            CreateTimedKeyAnimation(kQuarterDegrees, kTurnMs, TVec2(pivot.x - d.x, pivot.y - d.y), timeline));
    }
    m_turnTimer->Restart();
    PlaySurfaceSound(GetName(), "_rotate", "jigsaw_piece_rotate");
}

void PuzzleSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    if (handled)
        return;
    VisualItemSurface::OnMouseUp(point, handled);
    const JigsawModel::Release release = m_model.OnRelease(point, CurrentClockMs());
    switch (release) {
    case JigsawModel::Release::Nothing:
    // A release that changed nothing to show leaves handled alone and skips the check for a solved
    // puzzle.
    case JigsawModel::Release::DroppedWhileTurning:
        return;
    case JigsawModel::Release::Turned:
        StartTurn();
        break;
    // Snapping to a slot or a neighbour shifts parts in the model, so all parts are shown afresh.
    // ShowRest puts them straight into their resting rotation, which leaves no turn for the timer
    // to finish.
    case JigsawModel::Release::Placed:
    case JigsawModel::Release::Joined:
        StopTurnTimer();
        for (size_t i = 0; i < m_partSets.size(); ++i) {
            ShowPlace(i);
            ShowRest(i);
            if (m_model.GetParts()[i].placed)
                m_partSets[i]->SetTint(kPlacedTint);
        }
        // Joining two parts is silent; only reaching a slot makes a sound.
        if (release == JigsawModel::Release::Placed)
            PlaySurfaceSound(GetName(), "_place", "jigsaw_piece_place");
        break;
    case JigsawModel::Release::Dropped:
        break;
    }
    handled = true;
    OnSolved(false);
}

void PuzzleSurface::OnMouseLeave()
{
    m_model.Leave();
}

void PuzzleSurface::OnTurnFinished(std::shared_ptr<Sequencer>)
{
    // Null when the turn has already ended some other way, such as by a restart.
    const JigsawModel::Component* turning = m_model.GetTurningComponent();
    if (turning == nullptr)
        return;
    // Copied because FinishTurn ends the turn in the model, after which the pointer may no longer
    // lead to these parts.
    const JigsawModel::Component parts = *turning;
    m_model.FinishTurn();
    // The swing about the pivot becomes a plain rotation plus a new place, so both have to be
    // shown: parts away from the pivot have moved.
    for (size_t part : parts) {
        ShowRest(part);
        ShowPlace(part);
    }
}

void PuzzleSurface::OnLookFinished(std::shared_ptr<Sequencer>)
{
    Finish();
}

void PuzzleSurface::Finish()
{
    // A press and the look timer both lead here; the first to arrive wins. The phase changes
    // before Complete is called, so a call back into Finish would stop here too.
    if (m_phase != kSolved)
        return;
    if (m_lookTimer)
        m_lookTimer->Pause();
    // A solved jigsaw ends as skipped: it pays no jewels.
    m_phase = kFinished;
    Complete(true);
}

void PuzzleSurface::Restart()
{
    TriggerGuidesByName(kDoneGuide);
    ScatterParts(true);
}

bool PuzzleSurface::OnSolved(bool force)
{
    // Once solved, the puzzle ends only through the finishing click.
    if (m_phase != kPlaying)
        return true;
    TriggerGuidesByName(kDoneGuide);
    // A release passes false and needs the model's consent; Skip passes true and goes straight on.
    if (!force && !m_model.IsSolved())
        return true;
    // The finished picture stays until the puzzle leads away: the parts are
    // no longer drawn, and a picture faded away would leave the player before
    // an empty board, not knowing the puzzle is done. Nothing on the screen
    // asks for the press that ends it, so after a short look it ends by
    // itself, solved or skipped alike.
    m_completedPicture->SetEnabled(true);
    // Starts the 3000 ms look, at whose end OnLookFinished completes the puzzle.
    if (m_lookTimer)
        m_lookTimer->Restart();
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation(kLetterAnimation);
    std::shared_ptr<HudInterface> hud = RequireHud();
    hud->SetResetButtonVisible(false);
    hud->SetSkipButtonVisible(false);
    hud->SetBackButtonVisible(false);
    // How to lay and turn a piece says nothing over a finished picture.
    if (VisualItemSet* hint = GetItemManager()->GetSet(kTurnHintText, true))
        hint->SetEnabled(false);
    m_phase = kSolved;
    // The effect is optional, and its name is built from the surface's: mg_jigsaw looks for
    // mg_jigsaw_ef_mustr.
    if (VisualItemSet* effect = GetItemManager()->GetSet(GetName() + kEffectSuffix, true))
        effect->SetEnabled(false);
    return true;
}

void PuzzleSurface::Skip()
{
    // A second skip during the look must not restart the look timer or complete the puzzle again.
    if (m_phase != kPlaying)
        return;
    MiniGameSurface::Skip();
    // The hand lets go before the parts move to their slots; otherwise the next mouse move would
    // drag the held part away again.
    m_model.LetGo();
    StopTurnTimer();
    m_model.MoveAllToSlots();
    for (size_t i = 0; i < m_partSets.size(); ++i) {
        ShowPlace(i);
        m_partSets[i]->SetTint(kPlacedTint);
        // The animation goes first, so that no resting or running turn is left on top of the
        // upright rotation.
        m_partSets[i]->RemoveAnimations(kAnimationRotation);
        m_partSets[i]->SetRotation(0.0f);
    }
    OnSolved(true);
}

} // namespace zandor_interactive
