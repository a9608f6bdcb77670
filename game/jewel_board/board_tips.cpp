// What the board tells the player: the hint of a possible move, the bonus it
// offers once no move is left, and the first-use tips. Each tip points at a
// feature once per player, while its tutorial item of the scene is pending
// (4001); the board ends the item (5000) itself or through a queued script
// line.
#include "game/jewel_board/board_tips.h"

#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_dialogs.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/dialogs/game_window.h"
#include "game/hud/guide_manager.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/balloon.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/core/basic_sequencer.h"
#include "game/core/episode.h"
#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr int kPending = 4001;
constexpr int kEnded = 5000;
constexpr int kTipKind = 4;
// The feature values are single bits of the rules' specialFeatures, so one board can have several:
// 6 would mean storm and fire together.
constexpr uint32_t kStormFeature = 2;
constexpr uint32_t kFireFeature = 4;
constexpr uint32_t kMoondustFeature = 8;
constexpr uint32_t kLaterDotMs = 2500;
constexpr uint32_t kRiverDotMs = 500;
const char* const kBackroom = "jb_merchants_backroom";
const char* const kRiver = "jb_underground_river";
// The board whose first game teaches the swap.
const char* const kFirstBoard = kBackroom;
constexpr int kTutorialPending = kPending;
constexpr int kTutorialDone = kEnded;
constexpr uint32_t kHintMs = 7000;
constexpr uint32_t kFirstHintMs = 4000;
constexpr uint32_t kBonusPulseMs = 2500;
constexpr int kShineAnimation = 2;
constexpr int kTransparencyAnimation = 6;
constexpr int kTintAnimation = 7;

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

bool Pending(const char* item)
{
    return GetSceneLogicInterface().GetLOState(item) == kPending;
}

bool Ended(const char* item)
{
    return GetSceneLogicInterface().GetLOState(item) == kEnded;
}

// Takes effect at once, so the next Pending check on the item already fails; this is what keeps a
// tip to one showing.
void End(const char* item)
{
    GetSceneLogicInterface().SetItemState(item, kEnded);
}

void Later(const str& code, uint32_t delay, const str& surface)
{
    GetSceneLogicInterface().QueueDelayedLuaCall(code, int(delay), surface, kTipKind, str());
}

void DotNow(const char* guide, const TVec2& point)
{
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->ShowTooltipDot(guide, point.x, point.y);
}

TVec2 PointOf(const BoardCell& cell)
{
    return cell.tileSet != nullptr ? cell.tileSet->GetCenter() : TVec2(0.0f, 0.0f);
}

} // namespace

BoardTips::BoardTips(JBSurface& board, JewelBoardModel& model) : m_board(board), m_model(model)
{
    ListenForGuideBalloons();
}

// A new handler with the same object and method stands for the one that was subscribed. The
// subscribed handlers hold this object's address, so they have to be gone before it is.
BoardTips::~BoardTips()
{
    if (m_hintTimer)
        Unsubscribe(
            new ParametricHandler<BoardTips, std::shared_ptr<Sequencer>>(this, &BoardTips::OnHintTimer),
            m_hintTimer->Finished);
    StopListeningForGuideBalloons();
}

BoardMove BoardTips::FindRandomMove()
{
    return m_model.GetRules().FindRandomMove(m_board.Powers().GetSelectedBonus());
}

// Searches row by row and returns the first match, or null. The pointer leads into the model's
// board, so callers read it at once and do not keep it.
const BoardCell* BoardTips::FirstCell(const std::function<bool(const BoardCell&)>& test) const
{
    for (const BoardRow& row : m_model.GetBoard())
        for (const BoardCell& cell : row)
            if (test(cell))
                return &cell;
    return nullptr;
}

// Asks for the tips one after another; each method checks its own conditions, so one call can show
// none or several. Nothing is offered unless the board awaits input. Of the sandstorm's three
// stages only the second is asked for here.
void BoardTips::OfferFeatureTips()
{
    if (m_board.Course().IsFinished() || m_board.GetBoardState() != BoardState::kAwaitingInput)
        return;
    if (m_model.GetGoldTilesMade() > 30)
        ShowQuickMatchTip();
    if (m_model.GetGoldTilesMade() > 70)
        ShowControlKeyTip();
    ShowUpgradesTip();
    ShowBuriedTip();
    ShowSpecialJewelTip(kFireFeature, true, "jb_lightfire1", SpecialPower::kIgnite, "JbIgnite");
    ShowTorchTip();
    ShowSpecialJewelTip(kMoondustFeature, m_model.GetRules().allTorchesLit, "jb_moondust1",
                        SpecialPower::kMoondust, "JbMoondust");
    ShowSandstormTip(2);
}

void BoardTips::ShowQuickMatchTip()
{
    if (m_board.GetName() != str(kBackroom) || !Pending("jb_quickmatch"))
        return;
    End("jb_quickmatch");
    const BoardMove move = FindRandomMove();
    if (const BoardCell* cell = move.IsFound() ? m_model.GetCell(move.from.x, move.from.y) : nullptr)
        DotNow("JbQmatch", PointOf(*cell));
}

void BoardTips::ShowControlKeyTip()
{
    if (m_board.GetName() != str(kBackroom) || !Pending("jb_ctrl"))
        return;
    End("jb_ctrl");
    TriggerGuidesByName("JbCtrl");
}

// Waits for jb_golddone, which ShowGoldTip has ended five seconds after the gold tip, so the two
// tips come one after the other.
void BoardTips::ShowUpgradesTip()
{
    if (!Pending("jb_upgrades") || !Ended("jb_golddone"))
        return;
    GameStateStore* store = GetGameStateStore();
    if (store == nullptr)
        return;
    const std::vector<int>& counts = store->JbBonusCounts->Get();
    // Looks for the lowest bonus the player owns, as an index from 0; a count missing from the
    // list is taken as none. With {0, 1, 0, 0} it stops at 1 and the button is hud_pr_jbbonus2.
    // The value 4 means no bonus.
    size_t owned = 0;
    while (owned < 4 && (owned >= counts.size() || counts[owned] <= 0))
        ++owned;
    if (owned == 4)
        return;
    // Two items are involved: jb_upgrades ends now, so the tip is not offered again, while
    // jb_upgradesdone ends five seconds later through the script.
    Later("SetLOState('jb_upgradesdone',EnumLIS.CustomEndState);", 5000, kBackroom);
    End("jb_upgrades");
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    VisualItemManager* items = hud ? hud->GetHudItems() : nullptr;
    if (items == nullptr)
        return;
    // A HUD without the bonus's button is broken content: fatal.
    VisualItemSet* button = items->GetSet(Format("hud_pr_jbbonus%u", unsigned(owned + 1)), false);
    const TVec2 centre = button->GetCenter();
    DotNow("JbUpgrades", TVec2(centre.x, centre.y - 20.0f));
}

void BoardTips::ShowBuriedTip()
{
    if (!m_model.GetRules().coversPresent || m_board.GetName() != str("jb_warehouse") ||
        !Pending("jb_burried"))
        return;
    End("jb_burried");
    if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.buried; })) {
        // The point is written into the script text now, so the tip appears 2500 ms later at the
        // place the cell had when it was found.
        const TVec2 point = PointOf(*cell);
        Later(Format("ShowTooltipAt( %f, %f, 'JbBurried')", point.x, point.y), kLaterDotMs, str());
    }
}

// Finds a jewel type with the given power that is on the board, then a cell holding one. The item
// ends only after the dot is asked for, so a board still in motion or without such a cell can be
// tried again at the next offer.
void BoardTips::ShowSpecialJewelTip(uint32_t feature, bool condition, const char* item, int32_t power,
                                    const char* guide)
{
    if ((m_model.GetRules().specialFeatures & feature) == 0 || !condition || !Pending(item))
        return;
    uint32_t kind = 0;
    while (kind < m_model.GetJewelTypes().size() && (m_model.GetJewelTypes()[kind]->specialPower != power ||
                                                     m_model.GetJewelTypes()[kind]->onBoardCount < 1))
        ++kind;
    if (kind == m_model.GetJewelTypes().size())
        return;
    const BoardCell* found = nullptr;
    bool atRest = true;
    // The scan does not stop at a match, because one jewel in motion anywhere rules the tip out.
    // With several matches the last one in row order is kept.
    for (const BoardRow& row : m_model.GetBoard())
        for (const BoardCell& cell : row) {
            if (cell.jewel && cell.jewel->motion != 0)
                atRest = false;
            if (cell.kind >= CellKind::kPlayable && cell.kind != CellKind::kBlocked && cell.jewel &&
                cell.GetJewelTypeIndex() == kind)
                found = &cell;
        }
    if (!atRest || found == nullptr)
        return;
    DotNow(guide, PointOf(*found));
    End(item);
}

void BoardTips::ShowTorchTip()
{
    if ((m_model.GetRules().specialFeatures & kFireFeature) == 0 || !Pending("jb_lightfire2"))
        return;
    End("jb_lightfire2");
    if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.torchNumber > 0; })) {
        const TVec2 point = PointOf(*cell);
        Later(Format("ShowTooltipAt( %f, %f, 'JbIgnite2')", point.x, point.y), kLaterDotMs, str());
    }
}

// The stages form a chain: the second needs the first ended, the third needs the second. Stages 1
// and 3 point at a fixed place, stage 2 at a buried cell.
void BoardTips::ShowSandstormTip(int stage)
{
    if ((m_model.GetRules().specialFeatures & kStormFeature) == 0)
        return;
    const TVec2 storm(612.0f, 386.0f);
    if (stage == 1 && Pending("jb_sandstorm1")) {
        // Ended through the script after 2000 ms, which also holds the second stage back that
        // long.
        Later("SetLOState('jb_sandstorm1',EnumLIS.CustomEndState);", 2000, str());
        DotNow("JbSandstorm1", storm);
    } else if (stage == 2 && Pending("jb_sandstorm2") && Ended("jb_sandstorm1")) {
        if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.buried; })) {
            DotNow("JbSandstorm2", PointOf(*cell));
            End("jb_sandstorm2");
        }
    } else if (stage == 3 && Pending("jb_sandstorm3") && Ended("jb_sandstorm2")) {
        Later("SetLOState('jb_sandstorm3',EnumLIS.CustomEndState);", 2000, str());
        DotNow("JbSandstorm3", storm);
    }
}

void BoardTips::ShowSwapTip(int32_t row, int32_t column)
{
    if (m_board.GetName() != str(kBackroom) || !Pending("jb_iswap"))
        return;
    End("jb_iswap");
    if (const BoardCell* cell = m_model.GetCell(row, column))
        DotNow("JbISwap", PointOf(*cell));
}

void BoardTips::ShowUndergroundRiverTip()
{
    // Never ended here: the tip comes with every bonus while it is pending.
    if (m_board.GetName() != str(kRiver) || !Pending("jb_underground_river_nongold"))
        return;
    if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.IsOccupied() && !c.goldTile; })) {
        const TVec2 point = PointOf(*cell);
        Later(Format("ShowTooltipAt( %f, %f, 'JbUndergroundRiverNongold')", point.x, point.y), kRiverDotMs,
              str());
    }
}

// The delay is chosen when the timer is created; later calls merely restart it. A timer first made
// with the short delay therefore keeps its 4000 ms, whatever later calls pass.
void BoardTips::StartHintTimer(bool shortDelay)
{
    if (m_hintTimer) {
        m_hintTimer->Restart();
        return;
    }
    m_hintTimer = CreateBasicSequencer(shortDelay ? kFirstHintMs : kHintMs, true, false);
    Subscribe(new ParametricHandler<BoardTips, std::shared_ptr<Sequencer>>(this, &BoardTips::OnHintTimer),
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

// Shines both jewels of a possible move and sets the timer going again, or hands over to OnNoMoves
// when there is none. While the board is not awaiting input it returns without restarting the
// timer, so another call to StartHintTimer is needed.
void BoardTips::OnHintTimer(std::shared_ptr<Sequencer>)
{
    if (m_board.GetBoardState() != BoardState::kAwaitingInput || m_board.Course().IsFinished())
        return;
    // Read before m_lastHint is overwritten below. The first board repeats its stored move as long
    // as the score is 0; after that each hint is drawn afresh.
    const bool repeat = m_lastHint.IsFound();
    const bool firstBoard = m_board.GetName() == kFirstBoard && m_model.GetBoardScore() == 0;
    const BoardMove move = firstBoard && repeat ? m_lastHint : FindRandomMove();
    // This runs before the move is known to be found, so GetJewelAt has to answer null for the
    // position of a missing move.
    if (GameSet* jewel = m_model.GetRules().GetJewelAt(move.from.x, move.from.y)) {
        if (jewel->set != nullptr && jewel->set->FindAnimation(kShineAnimation)) {
            Shine(jewel);
            GameFlowManager* flow = GetGameFlowManager();
            const bool firstVisit =
                flow != nullptr && flow->GetEpisodeCount() > 0 && flow->GetCurrentEpisode().GetVisit() == 1;
            if (firstBoard && !repeat && firstVisit) {
                std::shared_ptr<HudInterface> hud = FindHud();
                if (hud) {
                    // AfterGuideBalloon makes the button visible again when a balloon closes.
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
    // A timer that has run to its end or is still going is restarted; one stopped short of its end
    // stays stopped.
    if (!m_hintTimer->IsStopped() || m_hintTimer->IsAtEnd())
        StartHintTimer(false);
}

// Offers the lowest owned bonus of 1 to 3 by pulsing its button and leaves the board playable. If
// the player owns none of them, or there is no store, the board is lost and the question follows.
void BoardTips::OnNoMoves()
{
    if (m_board.GetBoardState() == BoardState::kSolved)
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
            // The player still owns a bonus, so a missing button is logged and the lost-board
            // question is not asked.
            if (button == nullptr) {
                LogWarning("JEWELBOARD",
                           Format("The HUD has no hud_pr_jbbonus%u to offer bonus %u on", bonus, bonus));
                return;
            }
            // One sequencer drives both animations, which keeps tint and transparency in step, and
            // restarting it once starts them together.
            m_bonusPulse = CreateBasicSequencer(kBonusPulseMs, true, false);
            const TVec3 tints[] = {{1, 1, 1}, {1, 1, 0.5f}, {1, 0.5f, 1}, {0.5f, 1, 1}, {1, 1, 1}};
            std::vector<KeyRecord> tintKeys;
            // Five keys 500 ms apart run from 0 to 2000 ms, and the first and last tint are 1, 1,
            // 1, so the button is back in its own colours before the 2500 ms are over. The nine
            // transparency keys, 250 ms apart, also end at 2000 ms with a 1.
            for (uint32_t i = 0; i < 5; ++i)
                tintKeys.push_back(KeyAt(i * 500, tints[i]));
            // Removing the old animation first keeps a second offer from piling up on it.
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
            SpawnBoardParticles(centre.x, centre.y, 2, "particles/explosion.lua", 1500, 1500);
            Play("jb_jwin");
            return;
        }
    }

    m_board.Dialogs().AskAfterLostBoard();
}

// Decides what becomes of m_hintDotShown. If no gold balloon is going to come, the flag is cleared
// here; if the dot is shown, it stays until AfterGuideBalloon sees that balloon close.
void BoardTips::ShowGoldTip()
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // The falls wait for the gold balloon only while it is to come.
    if (m_board.GetName() != str(kFirstBoard) || logic.GetLOState("jb_gold") != kTutorialPending ||
        logic.GetLOState("jb_swap") != kTutorialDone) {
        m_hintDotShown = false;
        return;
    }
    // Ended now so that the tip cannot come twice; jb_golddone follows after five seconds and
    // opens the way for ShowUpgradesTip.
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
    // No gold tile or no HUD means no balloon whose closing could clear the flag.
    m_hintDotShown = false;
}

GuideManager* BoardTips::WindowGuides()
{
    GameWindow* window = GameWindow::GetInstance();
    return window != nullptr ? dynamic_cast<GuideManager*>(window->GetGuideManager()) : nullptr;
}

void BoardTips::ListenForGuideBalloons()
{
    m_guides = WindowGuides();
    if (m_guides == nullptr)
        return;
    using Handler = ParametricHandler<BoardTips, std::shared_ptr<Balloon>>;
    Subscribe(new Handler(this, &BoardTips::OnGuideBalloonShown), m_guides->BalloonShown);
    Subscribe(new Handler(this, &BoardTips::OnGuideBalloonClosing), m_guides->BalloonClosing);
}

// The stored pointer is compared with the window's present manager and not followed unless they
// match, because a manager that is gone takes its events with it.
void BoardTips::StopListeningForGuideBalloons()
{
    // The window's guides may have gone before the board.
    if (m_guides != nullptr && m_guides == WindowGuides()) {
        using Handler = ParametricHandler<BoardTips, std::shared_ptr<Balloon>>;
        Unsubscribe(new Handler(this, &BoardTips::OnGuideBalloonShown), m_guides->BalloonShown);
        Unsubscribe(new Handler(this, &BoardTips::OnGuideBalloonClosing), m_guides->BalloonClosing);
    }
    m_guides = nullptr;
}

// The counterpart of AfterGuideBalloon: input, time counter, reset button and hint timer are held
// here and released there. A hidden board ignores either event.
void BoardTips::OnGuideBalloonShown(std::shared_ptr<Balloon>)
{
    if (m_board.GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    m_board.LockInput();
    if (SceneHud* sceneHud = FindBoardHud())
        sceneHud->SetTimeCounterPaused(true);
    if (std::shared_ptr<HudInterface> hud = FindHud())
        hud->SetResetButtonVisible(false);
    if (m_hintTimer)
        m_hintTimer->Pause();
}

void BoardTips::OnGuideBalloonClosing(std::shared_ptr<Balloon> balloon)
{
    AfterGuideBalloon(balloon ? balloon->GetTextKey() : str());
}

void BoardTips::AfterGuideBalloon(const str& textKey)
{
    if (m_board.GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    m_board.UnlockInput();
    if (SceneHud* sceneHud = FindBoardHud()) {
        // Asked while the counter may still be paused; after the call below, which ends the pause,
        // the check could no longer tell.
        if (sceneHud->IsTimeCounterPaused())
            sceneHud->ResetTimeCounter();
        sceneHud->SetTimeCounterPaused(false);
    }
    if (std::shared_ptr<HudInterface> hud = FindHud())
        hud->SetResetButtonVisible(true);
    // Starts the full wait again instead of resuming the paused timer, and creates the timer if
    // there is none yet.
    StartHintTimer(false);
    // The key may carry more text around this part, since a substring is searched for. Closing
    // another balloon leaves the flag as it is.
    if (std::string(textKey.c_str()).find("jb_merchants_backroom@bal@gold") != std::string::npos)
        m_hintDotShown = false;
}

} // namespace zandor_interactive
