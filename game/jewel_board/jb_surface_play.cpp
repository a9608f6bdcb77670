// The player's hand on the board: presses, selection and swaps, the hint
// that shines a possible move, and what happens when no move is left.
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/jb_surface.h"

#include "game/core/game_window_interface.h"
#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/question_contents.h"
#include "game/hud/guide_manager.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/balloon.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/transition_base.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/core/basic_sequencer.h"
#include "game/core/episode.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"

#include "core/platform/format.h"
#include "core/platform/platform_event.h"

#include <cstdlib>
#include <functional>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr uint32_t kSwapMs = 220;
constexpr uint32_t kBumpMs = 440;
constexpr uint32_t kHintMs = 7000;
constexpr uint32_t kFirstHintMs = 4000;
constexpr uint32_t kBonusPulseMs = 2500;
constexpr uint8_t kCellHitFlags = 7;
constexpr int kShineAnimation = 2;
constexpr int kTransparencyAnimation = 6;
constexpr int kTintAnimation = 7;
constexpr uint32_t kStateLastAttempt = 4003;
constexpr int kTutorialPending = 4001;
constexpr int kTutorialDone = 5000;
// The board whose first game teaches the swap.
const char* const kFirstBoard = "jb_merchants_backroom";
// With cheat mode, the next swap needs no match.
constexpr int kFreeSwapKey = '6';

void Play(const char* sound)
{
    PlaySoundFromDatabase(sound, 1.0f, false, 0, 0);
}

std::shared_ptr<HudInterface> FindHud()
{
    return GetGameWindowInterface().GetHud(true);
}

KeyRecord KeyAt(uint32_t time, const TVec3& value)
{
    KeyRecord key;
    key.time = time;
    key.value = value;
    return key;
}

// A board action bound weakly: the question may outlive its board.
class BoardAction : public SimpleSubscriber
{
public:
    BoardAction(std::weak_ptr<JBSurface> board, void (JBSurface::*action)())
        : m_board(std::move(board)), m_action(action)
    {
    }
    void Invoke() override
    {
        if (std::shared_ptr<JBSurface> board = m_board.lock())
            std::invoke(m_action, *board);
    }

private:
    std::weak_ptr<JBSurface> m_board;
    void (JBSurface::*m_action)();
};

} // namespace

unsigned JBSurface::GetSelectedBonus() const
{
    GameStateStore* store = GetGameStateStore();
    return store != nullptr ? store->SelectedJbBonus->Peek() : 0;
}

bool JBSurface::IsSelectedCellBlocked() const
{
    const BoardCell* cell = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
    if (cell == nullptr)
        return false;
    return cell->jewel || cell->kind < CellKind::kPlayable || cell->kind == CellKind::kBlocked ||
           cell->IsTorch();
}

void JBSurface::SetSelection(int32_t x, int32_t y)
{
    m_selectedCell = CellPos{x, y};
    m_targetCell = CellPos{};
    if (m_selectionMarker == nullptr)
        return;
    VisualItemSet* cellSet = x >= 0 ? m_cells->GetCellSet(x, y) : nullptr;
    if (cellSet != nullptr) {
        m_selectionMarker->SetPosition(cellSet->GetCenter());
        m_selectionMarker->SetEnabled(true);
    } else {
        m_selectionMarker->SetEnabled(false);
    }
}

void JBSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseUp(point, handled);
    m_mouseHeld = false;
}

void JBSurface::OnMouseLeave()
{
    MiniGameSurface::OnMouseLeave();
    m_mouseHeld = false;
}

void JBSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled || (m_state != BoardState::kAwaitingInput && m_state != BoardState::kBusy) || m_paused)
        return;
    if (IsInputLocked()) {
        TriggerGuidesByName("JbUpgradesClose");
        return;
    }
    m_mouseHeld = true;
    GameplaySurface::OnMouseDown(point, handled);
    StartHintTimer(false);

    CellPos pressed;
    for (int32_t x = 0; x < int32_t(m_model.GetRows()) && pressed.x < 0; ++x)
        for (int32_t y = 0; y < int32_t(m_model.GetColumns()); ++y) {
            VisualItemSet* set = m_cells->GetCellSet(x, y);
            VisualItem* item = set != nullptr ? set->GetCurrentItem() : nullptr;
            if (item != nullptr && item->HitTest(point, kCellHitFlags)) {
                pressed = CellPos{x, y};
                break;
            }
        }
    const unsigned bonus = GetSelectedBonus();
    BoardCell* cell = m_model.GetRules().GetCell(pressed.x, pressed.y);
    if (cell == nullptr) {
        if (bonus != 0) {
            if (bonus == kShapeBonus)
                HideBonusPreviews();
            if (std::shared_ptr<HudInterface> hud = FindHud())
                hud->CancelJbBonus(true, false);
        }
        SetSelection(-1, -1);
        return;
    }
    if (cell->kind < CellKind::kPlayable) {
        SetSelection(-1, -1);
        return;
    }
    if (cell->IsFreeForJewel()) {
        m_targetCell = pressed;
        const BoardCell* selected = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
        if (IsSelectedCellBlocked() && selected->torchNumber == 0)
            Swap(true, m_selectedCell, pressed);
        else if (IsSameCell(m_selectedCell, pressed))
            SetSelection(-1, -1);
        else
            SetSelection(pressed.x, pressed.y);
        if (bonus == kOneCellBonus) {
            UseBonusOnCell(pressed.x, pressed.y);
            OnSolved(false);
        } else if (bonus == kRowBonus) {
            UseBonusRow(pressed.x);
            if (m_highlightShown)
                ClearHoverHighlight();
        }
        return;
    }
    switch (bonus) {
    case kOneCellBonus:
        UseBonusOnCell(pressed.x, pressed.y);
        return;
    case kShapeBonus:
        UseBonusShape(pressed.x, pressed.y);
        return;
    case kRowBonus:
    case kColourBonus:
        if (bonus == kRowBonus)
            UseBonusRow(pressed.x);
        else
            UseBonusColour(pressed.x, pressed.y);
        if (m_highlightShown)
            ClearHoverHighlight();
        return;
    default:
        break;
    }

    if (cell->IsCovered()) {
        if (cell->iced)
            Play("jb_iceclick");
        if (cell->buried)
            Play("jb_rockclick");
        if (cell->clouded)
            Play("jb_cloudclick");
        return;
    }
    if (cell->kind == CellKind::kBlocked)
        return;
    if (cell->jewel && cell->jewel->motion != GameSet::kIdle)
        return;
    Play("jb_gemclick");
    const BoardCell* selected = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
    if (selected == nullptr) {
        SetSelection(pressed.x, pressed.y);
        return;
    }
    if (IsSameCell(m_selectedCell, pressed)) {
        SetSelection(-1, -1);
        return;
    }
    const CellPos from = m_selectedCell;
    if (selected->IsTorch() || cell->IsTorch()) {
        // A torch swaps only with an ignite jewel.
        const int32_t power = selected->IsTorch() ? m_model.GetRules().GetPowerAt(pressed.x, pressed.y)
                                                  : m_model.GetRules().GetPowerAt(from.x, from.y);
        const bool bothTorches = selected->IsTorch() && cell->IsTorch();
        const bool noJewel = !selected->IsTorch() && !selected->jewel;
        if (!bothTorches && !noJewel && power == SpecialPower::kIgnite)
            Swap(false, from, pressed);
        else
            SetSelection(pressed.x, pressed.y);
        return;
    }
    Swap(!IsSelectedCellBlocked(), from, pressed);
}

void JBSurface::Swap(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    if (IsSameCell(a, b))
        return;
    BoardCell* first = m_model.GetRules().GetCell(a.x, a.y);
    BoardCell* second = m_model.GetRules().GetCell(b.x, b.y);
    if (first == nullptr || second == nullptr)
        return;
    for (const BoardCell* cell : {first, second})
        if (cell->jewel && cell->jewel->motion != GameSet::kIdle)
            return;
    auto fillsAnyway = [this](const BoardCell& cell) {
        return (cell.IsFreeForJewel() || cell.kind == CellKind::kBlocked) &&
               m_model.GetRules().WillRefillCell(int32_t(cell.x), int32_t(cell.y));
    };
    if (fillsAnyway(*second) || fillsAnyway(*first))
        return;
    // An empty cell straight above a jewel whose own cell below is empty:
    // the jewel would fall back at once.
    auto fallsBack = [this](const BoardCell& empty, const BoardCell& jewel) {
        const BoardCell* below = m_model.GetRules().GetCell(int32_t(jewel.x) + 1, int32_t(jewel.y));
        return empty.IsFreeForJewel() && empty.y == jewel.y && empty.x + 1 == jewel.x && below != nullptr &&
               below->IsFreeForJewel();
    };
    if (fallsBack(*second, *first) || fallsBack(*first, *second))
        return;

    const bool valid = IsValidSwap(intoEmpty, a, b);
    if (!valid && m_freeSwapPending != 1) {
        if (std::abs(a.x - b.x) + std::abs(a.y - b.y) != 1 || intoEmpty)
            return;
        ShowSwapTip(b.x, b.y);
        BumpJewel(a, b);
        BumpJewel(b, a);
        SetSelection(-1, -1);
        GetSceneLogicInterface().QueueDelayedLuaCall("PlayActionSoundFull('jb_mismatch',1,false,0,0)",
                                                     int(kSwapMs), "hud", 4, str());
        return;
    }
    if (m_model.GetBoardScore() == 0 && GetName() == kFirstBoard) {
        if (std::shared_ptr<HudInterface> hud = FindHud())
            hud->ShowTooltipDot("JbSwapClose", 0.0f, 0.0f);
        GetSceneLogicInterface().SetItemState("jb_swap", kTutorialDone);
    }
    StartSwapMove(intoEmpty, a, b);
    m_model.SetChainLevel(1);
    SetSelection(-1, -1);
    if (m_freeSwapPending == 1)
        m_freeSwapPending = 0;
    if (GetSelectedBonus() == kFreeSwapBonus)
        if (std::shared_ptr<HudInterface> hud = FindHud())
            hud->CancelJbBonus(false, false);
    if (!intoEmpty)
        for (BoardCell* cell : {first, second})
            if (cell->IsTorch())
                cell->ClearEffect();
}

bool JBSurface::IsValidSwap(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    const SwapVerdict verdict = m_model.GetRules().TestSwap(intoEmpty, a, b, GetSelectedBonus());
    if (verdict == SwapVerdict::kNotNeighbours) {
        SetSelection(b.x, b.y);
        return false;
    }
    return verdict == SwapVerdict::kAllowed;
}

void JBSurface::StartSwapMove(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    BoardCell* first = m_model.GetRules().GetCell(a.x, a.y);
    BoardCell* second = m_model.GetRules().GetCell(b.x, b.y);
    if (first == nullptr || second == nullptr)
        return;
    const bool torchMove = intoEmpty || first->IsTorch() || second->IsTorch();
    if (!torchMove && (!first->jewel || !second->jewel))
        return;
    VisualItemSet* fromSet = m_cells->GetCellSet(a.x, a.y);
    VisualItemSet* toSet = m_cells->GetCellSet(b.x, b.y);
    const TVec2 delta = fromSet != nullptr && toSet != nullptr
                            ? toSet->GetCenter() - fromSet->GetCenter()
                            : TVec2(float((b.y - a.y) * kCellSize), float((b.x - a.x) * kCellSize));
    m_state = BoardState::kBusy;
    const bool plainFinish = m_freeSwapPending == 1 || GetSelectedBonus() == kFreeSwapBonus;
    if (first->jewel)
        first->jewel->Move(kSwapMs, false, false, plainFinish, delta);
    if (second->jewel)
        second->jewel->Move(kSwapMs, false, false, plainFinish, TVec2(-delta.x, -delta.y));
    const bool both = first->jewel && second->jewel;
    for (BoardCell* cell : {first, second})
        if (cell->jewel) {
            cell->jewel->partnerX = both ? int32_t(cell->x) : -1;
            cell->jewel->partnerY = both ? int32_t(cell->y) : -1;
        }
    m_model.GetRules().SwapJewelData(a, b);
}

GameSet* JBSurface::JewelAndWay(const CellPos& cell, const CellPos& other, TVec2& delta) const
{
    const BoardCell* on = m_model.GetRules().GetCell(cell.x, cell.y);
    GameSet* jewel = on != nullptr ? on->jewel.get() : nullptr;
    VisualItemSet* fromSet = m_cells->GetCellSet(cell.x, cell.y);
    VisualItemSet* toSet = m_cells->GetCellSet(other.x, other.y);
    if (jewel == nullptr || fromSet == nullptr || toSet == nullptr)
        return nullptr;
    delta = toSet->GetCenter() - fromSet->GetCenter();
    return jewel;
}

void JBSurface::BumpJewel(const CellPos& cell, const CellPos& other)
{
    TVec2 delta;
    GameSet* jewel = JewelAndWay(cell, other, delta);
    if (jewel == nullptr)
        return;
    // Halfway there at 220 ms, back at 440 ms.
    jewel->MoveThrough(kBumpMs, {TVec2(0.0f, 0.0f), delta, TVec2(0.0f, 0.0f)});
}

void JBSurface::SwapBack(const CellPos& cell, const CellPos& partner)
{
    TVec2 delta;
    GameSet* jewel = JewelAndWay(cell, partner, delta);
    if (jewel == nullptr)
        return;
    const int32_t partnerX = jewel->partnerX;
    const int32_t partnerY = jewel->partnerY;
    jewel->MoveThrough(kBumpMs, {TVec2(0.0f, 0.0f), delta});
    // The caller clears the partners once both are on their way.
    jewel->partnerX = partnerX;
    jewel->partnerY = partnerY;
    m_state = BoardState::kBusy;
    Play("jb_mismatch");
}

void JBSurface::StartHintTimer(bool shortDelay)
{
    if (m_hintTimer) {
        m_hintTimer->Restart();
        return;
    }
    m_hintTimer = CreateBasicSequencer(shortDelay ? kFirstHintMs : kHintMs, true, false);
    Subscribe(new ParametricHandler<JBSurface, std::shared_ptr<Sequencer>>(this, &JBSurface::OnHintTimer),
              m_hintTimer->Finished);
}

namespace {

// Shines the jewel's set twice unless it shines already.
void Shine(GameSet* jewel)
{
    if (jewel == nullptr || jewel->set == nullptr)
        return;
    std::shared_ptr<KeyedAnimation> shine = jewel->set->FindAnimation(kShineAnimation);
    if (!shine || !shine->GetSequencer())
        return;
    const std::shared_ptr<Sequencer>& sequencer = shine->GetSequencer();
    if (sequencer->IsRunning())
        return;
    sequencer->Restart();
    sequencer->SetLoopLimit(2);
}

} // namespace

void JBSurface::OnHintTimer(std::shared_ptr<Sequencer>)
{
    if (m_state != BoardState::kAwaitingInput || m_course->IsFinished())
        return;
    const bool repeat = m_lastHint.IsFound();
    const bool firstBoard = GetName() == kFirstBoard && m_model.GetBoardScore() == 0;
    const BoardMove move = firstBoard && repeat ? m_lastHint : FindRandomMove();
    if (GameSet* jewel = m_model.GetRules().GetJewelAt(move.from.x, move.from.y)) {
        if (jewel->set != nullptr && jewel->set->FindAnimation(kShineAnimation)) {
            Shine(jewel);
            GameFlowManager* flow = GetGameFlowManager();
            const bool firstVisit =
                flow != nullptr && flow->GetEpisodeCount() > 0 && flow->GetCurrentEpisode().GetVisit() == 1;
            if (firstBoard && !repeat && firstVisit) {
                std::shared_ptr<HudInterface> hud = FindHud();
                if (hud) {
                    hud->SetResetButtonVisible(false);
                    const TVec2 centre = jewel->set->GetCenter();
                    hud->ShowTooltipDot("JbSwap", centre.x, centre.y);
                }
                // The gold tip waits for this dot only while it can still
                // come; otherwise nothing would ever clear the flag.
                if (GetSceneLogicInterface().GetLOState("jb_gold") == kTutorialPending)
                    m_hintDotShown = true;
            }
        }
    }
    if (!move.IsFound()) {
        OnNoMoves();
        return;
    }
    Shine(m_model.GetRules().GetJewelAt(move.to.x, move.to.y));
    Play("jb_hint");
    m_lastHint = move;
    if (!m_hintTimer->IsStopped() || m_hintTimer->IsAtEnd())
        StartHintTimer(false);
}

void JBSurface::OnNoMoves()
{
    if (m_state == BoardState::kSolved)
        return;
    Play("jb_zeroswaps");
    GameStateStore* store = GetGameStateStore();
    if (store != nullptr) {
        const std::vector<int>& counts = store->JbBonusCounts->Peek();
        for (unsigned bonus = 1; bonus <= 3; ++bonus) {
            if (counts.size() < bonus || counts[bonus - 1] <= 0)
                continue;
            std::shared_ptr<HudInterface> hud = FindHud();
            VisualItemManager* items = hud ? hud->GetHudItems() : nullptr;
            VisualItemSet* button =
                items != nullptr ? items->GetSet(Format("hud_pr_jbbonus%u", bonus), true) : nullptr;
            if (button == nullptr) {
                LogWarning("JEWELBOARD",
                           Format("The HUD has no hud_pr_jbbonus%u to offer bonus %u on", bonus, bonus));
                return;
            }
            m_bonusPulse = CreateBasicSequencer(kBonusPulseMs, true, false);
            const TVec3 tints[] = {{1, 1, 1}, {1, 1, 0.5f}, {1, 0.5f, 1}, {0.5f, 1, 1}, {1, 1, 1}};
            std::vector<KeyRecord> tintKeys;
            for (uint32_t i = 0; i < 5; ++i)
                tintKeys.push_back(KeyAt(i * 500, tints[i]));
            button->RemoveAnimations(kTintAnimation);
            button->AddAnimation(kTintAnimation,
                                 CreateKeyedAnimation(tintKeys.data(), tintKeys.size(), str(), m_bonusPulse));
            std::vector<KeyRecord> fadeKeys;
            for (uint32_t i = 0; i < 9; ++i) {
                const float value = i % 2 == 0 ? 1.0f : 0.5f;
                fadeKeys.push_back(KeyAt(i * 250, TVec3(value, value, value)));
            }
            button->RemoveAnimations(kTransparencyAnimation);
            button->AddAnimation(kTransparencyAnimation,
                                 CreateKeyedAnimation(fadeKeys.data(), fadeKeys.size(), str(), m_bonusPulse));
            m_bonusPulse->Restart();
            const TVec2 centre = button->GetCenter();
            SpawnParticles(centre.x, centre.y, 2, "particles/explosion.lua", 1500, 1500);
            Play("jb_jwin");
            return;
        }
    }

    m_state = BoardState::kStuck;
    const str attemptItem = GetName() + "_attempt";
    SceneLogicInterface& logic = GetSceneLogicInterface();
    const int attempt = logic.GetItemState(attemptItem, true);
    const bool last = attempt == int(kStateLastAttempt);
    const bool complete = store != nullptr && store->GameCompleted->Peek();
    std::shared_ptr<YesNoContent> question = MakeDialogueContent<YesNoContent>();
    question->SetTitle(GetLocalizedText("chapter_tally@dlc@jewel_board"));
    question->SetContent(
        GetLocalizedText(last && !complete ? "jewel_board@dlc@last_attempt" : "jewel_board@dlc@no_turn"));
    m_state = BoardState::kFailed;
    std::weak_ptr<JBSurface> self = std::static_pointer_cast<JBSurface>(shared_from_this());
    question->SetYesAction(std::make_shared<BoardAction>(self, &JBSurface::Restart));
    void (JBSurface::*no)() = &JBSurface::LeaveToActHub;
    if (last && !complete)
        no = &JBSurface::Skip;
    else if (GetName().Find("bonus", str::kNone, 0) >= 0)
        no = &JBSurface::LeaveToPreviousScene;
    question->SetNoAction(std::make_shared<BoardAction>(self, no));

    SurfaceContainer* container = GetBoardDialogContainer();
    if (container == nullptr) {
        LogWarning("JEWELBOARD", "No window to ask the lost board's question in");
    } else {
        // Setting the content plays "dialog_in".
        std::shared_ptr<DialogueSurface> dialog = GetDialogueSurface(*container);
        dialog->SetContent(question);
        container->ActivateSurface(dialog);
        ListenForDialogClose(dialog);
    }
    if (!last)
        logic.SetItemState(attemptItem, attempt + 1);
}

void JBSurface::ListenForDialogClose(const std::shared_ptr<DialogueSurface>& dialog)
{
    TransitionBase* closing = dialog->GetDisappearTransition();
    if (closing == nullptr || (m_closingDialog.lock() == dialog && m_closingTransition == closing))
        return;
    StopListeningForDialogClose();
    m_closingDialog = dialog;
    m_closingTransition = closing;
    Subscribe(new SimpleHandler<JBSurface>(this, &JBSurface::OnDialogClosed), closing->Finished);
}

void JBSurface::StopListeningForDialogClose()
{
    // A surface gone took its transitions and their subscriptions with it.
    std::shared_ptr<DialogueSurface> dialog = m_closingDialog.lock();
    if (dialog && m_closingTransition != nullptr && dialog->GetDisappearTransition() == m_closingTransition)
        Unsubscribe(new SimpleHandler<JBSurface>(this, &JBSurface::OnDialogClosed),
                    m_closingTransition->Finished);
    m_closingDialog.reset();
    m_closingTransition = nullptr;
}

void JBSurface::OnDialogClosed()
{
    if (m_paused)
        StartAfterUpgrades();
}

void JBSurface::ShowGoldTip()
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // The falls wait for the gold balloon only while it is to come.
    if (GetName() != str(kFirstBoard) || logic.GetLOState("jb_gold") != kTutorialPending ||
        logic.GetLOState("jb_swap") != kTutorialDone) {
        m_hintDotShown = false;
        return;
    }
    logic.SetItemState("jb_gold", kTutorialDone);
    logic.QueueDelayedLuaCall("SetLOState('jb_golddone',EnumLIS.CustomEndState);", 5000, kFirstBoard, 4,
                              str());
    std::shared_ptr<HudInterface> hud = FindHud();
    for (const BoardRow& row : m_model.GetBoard())
        for (const BoardCell& cell : row)
            if (cell.goldTile && cell.tileSet != nullptr && hud) {
                const TVec2 centre = cell.tileSet->GetCenter();
                hud->ShowTooltipDot("JbGold", centre.x, centre.y);
                return;
            }
    m_hintDotShown = false;
}

GuideManager* JBSurface::WindowGuides()
{
    GameWindow* window = GameWindow::GetInstance();
    return window != nullptr ? dynamic_cast<GuideManager*>(window->GetGuideManager()) : nullptr;
}

void JBSurface::ListenForGuideBalloons()
{
    m_guides = WindowGuides();
    if (m_guides == nullptr)
        return;
    using Handler = ParametricHandler<JBSurface, std::shared_ptr<Balloon>>;
    Subscribe(new Handler(this, &JBSurface::OnGuideBalloonShown), m_guides->BalloonShown);
    Subscribe(new Handler(this, &JBSurface::OnGuideBalloonClosing), m_guides->BalloonClosing);
}

void JBSurface::StopListeningForGuideBalloons()
{
    // The window's guides may have gone before the board.
    if (m_guides != nullptr && m_guides == WindowGuides()) {
        using Handler = ParametricHandler<JBSurface, std::shared_ptr<Balloon>>;
        Unsubscribe(new Handler(this, &JBSurface::OnGuideBalloonShown), m_guides->BalloonShown);
        Unsubscribe(new Handler(this, &JBSurface::OnGuideBalloonClosing), m_guides->BalloonClosing);
    }
    m_guides = nullptr;
}

void JBSurface::OnGuideBalloonShown(std::shared_ptr<Balloon>)
{
    if (GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    LockInput();
    if (SceneHud* sceneHud = FindBoardHud())
        sceneHud->SetTimeCounterPaused(true);
    if (std::shared_ptr<HudInterface> hud = FindHud())
        hud->SetResetButtonVisible(false);
    if (m_hintTimer)
        m_hintTimer->Pause();
}

void JBSurface::OnGuideBalloonClosing(std::shared_ptr<Balloon> balloon)
{
    AfterGuideBalloon(balloon ? balloon->GetTextKey() : str());
}

void JBSurface::AfterGuideBalloon(const str& textKey)
{
    if (GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    UnlockInput();
    if (SceneHud* sceneHud = FindBoardHud()) {
        if (sceneHud->IsTimeCounterPaused())
            sceneHud->ResetTimeCounter();
        sceneHud->SetTimeCounterPaused(false);
    }
    if (std::shared_ptr<HudInterface> hud = FindHud())
        hud->SetResetButtonVisible(true);
    StartHintTimer(false);
    if (std::string(textKey.c_str()).find("jb_merchants_backroom@bal@gold") != std::string::npos)
        m_hintDotShown = false;
}

void JBSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    if (key != QL50::kKeyControl && key != kFreeSwapKey)
        return;
    SurfaceContainer* container = GetBoardDialogContainer();
    const std::shared_ptr<BasicSurface> main =
        container != nullptr ? container->GetSurfaceByType(ContainerSlot::kMain, true) : nullptr;
    if (!main || !main->IsOfKind(kKind))
        return;
    if (key == QL50::kKeyControl) {
        // Pauses only a game in play; the key stays free for others.
        PauseBoard();
    } else if (IsDeveloperMode()) {
        m_freeSwapPending = 1;
        handled = true;
    }
}

} // namespace zandor_interactive
