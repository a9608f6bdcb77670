// The cascade: the matches found after jewels come to rest explode, score
// and turn their cells gold; then the board falls and refills.
#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/script/script.h"
#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/jewel_board/jb_surface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <algorithm>

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr int32_t kLandedBeetleSound = 1001;
constexpr int32_t kBlackPearlUsedSound = 1002;
constexpr int32_t kWhitePearlUsedSound = 1003;
constexpr int32_t kTorchStartSound = 1004;
constexpr int32_t kAllFiresSound = 1005;
constexpr uint32_t kWhitePearlSpecial = 60;
// The explosion of whatever lies on the cell.
constexpr uint32_t kExplosionFromCell = 10000;
constexpr uint32_t kLandedBeetleDelay = 500;
constexpr int32_t kMaxChainLevel = 10;
constexpr uint32_t kJewelExploding = 100;

} // namespace

void JBSurface::CheckForResults()
{
    if (m_state == BoardState::kIdle || m_state == BoardState::kStarting || m_state == BoardState::kEnding ||
        m_state == BoardState::kSolved || m_resultsBusy)
        return;
    m_resultsBusy = true;
    m_initialFill = false;
    uint32_t count = 0;
    for (;;) {
        m_rules.explosionList.clear();
        if (!m_rules.FindBestMatch(m_jewels.GetMovedJewels()))
            break;
        // A marking that changes nothing would be found again for ever.
        if (!ExplodeMarked(false))
            break;
        ++count;
    }
    m_rules.explosionList.clear();
    m_rules.beetleLanded = false;
    m_jewels.ClearAll();
    ReleaseMoondustJewels();
    StartHintTimer(false);
    if (count == 0) {
        if (FallStep(true)) {
            for (BoardRow& row : m_board)
                for (BoardCell& cell : row)
                    StopJewelMotion(cell, false);
            QueueBoardCall("DoFall();", 70);
        } else {
            AddNewJewels(false);
        }
    } else {
        PlayExplosionSound(m_chainLevel == 1);
        const uint32_t d = m_explosionDelay;
        const uint32_t e = d > 100 ? d - 100 : (d > 50 ? d - 50 : d);
        QueueBoardCall("ClearExplosions();", d);
        QueueBoardCall("DoFall();", e);
        ScoreExplodedCells();
        m_explosionDelay = 0;
    }
    m_resultsBusy = false;
}

bool JBSurface::ExplodeMarked(bool bonus)
{
    std::vector<CellPos>& list = m_rules.explosionList;
    if (list.empty() || !m_rules.MarkingChangesBoard())
        return false;
    if (!bonus)
        ApplySpecialPower(GetSpecialPower(list.front().x, list.front().y));
    bool fire = false;
    for (const CellPos& at : list)
        fire = fire || GetSpecialPower(at.x, at.y) == SpecialPower::kFire;
    const size_t n = list.size();
    int32_t code = 0;
    VisualItemManager* items = GetItemManager();
    while (!list.empty()) {
        const CellPos at = list.back();
        list.pop_back();
        BoardCell* cell = GetCell(at.x, at.y);
        if (cell == nullptr)
            continue;
        if (cell->IsCovered()) {
            if ((cell->iced && !fire) || cell->clouded)
                continue;
            if (cell->buried)
                PlaySoundFromDatabase("jb_unburry", 1.0f, false, 0, 0);
            if (cell->iced)
                PlaySoundFromDatabase("jb_icemelt", 1.0f, false, 0, 0);
            if (cell->coverSet != nullptr && items != nullptr) {
                VisualItemSet* cover = cell->coverSet;
                cell->coverSet = nullptr;
                cover->StopAllAnimations();
                items->DeleteSet(cover);
            }
            SpawnExplosion(kExplosionFromCell, *cell, true);
            if ((m_rules.specialFeatures & 2) != 0 && cell->buried && m_stormedCount > 0)
                --m_stormedCount;
            cell->iced = false;
            cell->buried = false;
            if (cell->jewel)
                cell->jewel->motion = 0;
            continue;
        }
        if (!cell->jewel)
            continue;
        const uint32_t type = cell->GetJewelTypeIndex();
        const int32_t power = GetSpecialPower(at.x, at.y);
        if (type < m_jewelTypes.size() && m_jewelTypes[type]->onBoardCount > 0)
            --m_jewelTypes[type]->onBoardCount;
        cell->jewel->motion = kJewelExploding;
        code = power;
        BoardCell* below = GetCell(at.x + 1, at.y);
        if (power == SpecialPower::kWhitePearl && n == 1 && below != nullptr &&
            below->kind == CellKind::kExit) {
            RestoreBaseTile(*below);
            SpawnExplosion(kWhitePearlSpecial, *cell, false);
            RemoveJewelFrom(*cell);
            code = kWhitePearlUsedSound;
            continue;
        }
        if ((m_rules.specialFeatures & 1) != 0) {
            RestoreGapAt(at.x + 1, at.y);
            RestoreGapAt(at.x - 1, at.y);
            RestoreGapAt(at.x, at.y + 1);
            RestoreGapAt(at.x, at.y - 1);
        }
        SpawnExplosion(kExplosionFromCell, *cell, false);
        RemoveJewelFrom(*cell);
        switch (power) {
        case SpecialPower::kBlackPearl:
            if (m_rules.IsAboveExit(at.x, at.y) && cell->kind == CellKind::kPlayable) {
                cell->kind = CellKind::kExit;
                if (cell->tileSet != nullptr)
                    cell->tileSet->FadeOut(50);
                code = kBlackPearlUsedSound;
                continue;
            }
            break;
        case SpecialPower::kFire:
            if (m_rules.iceRemaining == 0)
                continue;
            break;
        case SpecialPower::kIgnite:
            if (m_rules.allTorchesLit) {
                code = kAllFiresSound;
                continue;
            }
            if (cell->IsTorch()) {
                code = kTorchStartSound;
                continue;
            }
            break;
        case SpecialPower::kMoondust:
            if (m_rules.moondustRemaining == 0)
                continue;
            break;
        case SpecialPower::kBeetle:
            if (m_rules.beetleLanded) {
                m_rules.beetleLanded = false;
                m_explosionDelay = std::max(m_explosionDelay, kLandedBeetleDelay);
                code = kLandedBeetleSound;
                continue;
            }
            break;
        default:
            break;
        }
        m_explodedCells.push_back(at);
    }
    if (m_pendingExplosionSound == 0)
        m_pendingExplosionSound = code;
    m_rules.beetleLanded = false;
    // Ice melted here and by earlier explosions is counted from the board.
    m_rules.iceRemaining = m_rules.CountIcedCells();
    return true;
}

void JBSurface::RemoveJewelFrom(BoardCell& cell)
{
    m_jewels.Remove(int32_t(cell.x), int32_t(cell.y));
    if (!cell.jewel)
        return;
    StopJewelMotion(cell, true);
    VisualItemSet* set = cell.jewel->set;
    m_jewels.Forget(cell.jewel.get());
    cell.jewel.reset();
    if (set != nullptr)
        if (VisualItemManager* items = GetItemManager())
            items->DeleteSet(set);
}

void JBSurface::PlayExplosionSound(bool first)
{
    const auto play = [](const char* name) { PlaySoundFromDatabase(name, 1.0f, false, 0, 0); };
    switch (m_pendingExplosionSound) {
    case 0:
        play(first ? "jb_match" : "jb_matchmore");
        play("jb_jwin");
        break;
    case 1:
    case 8:
        play("jb_gold_exploded");
        break;
    case 2:
        play("jb_time_exploded");
        break;
    case 3:
    case 7:
        play("jb_fire_exploded");
        break;
    case 4:
        play("jb_bpearl_exploded");
        break;
    case 5:
        play("jb_wpearl_exploded");
        break;
    case 6:
        play("jb_beetle_explode");
        break;
    case kLandedBeetleSound:
        play("jb_beetle_fall");
        break;
    case kBlackPearlUsedSound:
        play("jb_bpearl_used");
        break;
    case kWhitePearlUsedSound:
        play("jb_wpearl_used");
        break;
    case kTorchStartSound:
        play("jb_torch_start");
        break;
    case kAllFiresSound:
        play("jb_fire_explodedall");
        break;
    default:
        break;
    }
    m_pendingExplosionSound = 0;
}

void JBSurface::ScoreExplodedCells()
{
    const size_t n = m_explodedCells.size();
    if (n == 0)
        return;
    const int32_t perCell = m_chainLevel * (n > 2 ? int32_t(n - 2) : 1);
    int32_t total = 0;
    uint32_t now = 0;
    if (ClockManager* clocks = GetClockManager())
        if (std::shared_ptr<TClock> clock = clocks->GetCurrentClock())
            now = clock->GetTime();
    for (const CellPos& at : m_explodedCells) {
        BoardCell* cell = GetCell(at.x, at.y);
        if (cell == nullptr)
            continue;
        const int32_t value = CellGoldBonus(at.x, at.y) + perCell;
        total += value;
        ShowScorePopup(value, *cell, now);
        MakeGoldTile(at.x, at.y);
    }
    AddBoardScore(total);
    GetSceneLogicInterface().QueueDelayedLuaCall("ClearScorePopups();", 600, str(), 4, str());
    GetSceneLogicInterface().QueueDelayedLuaCall("ClearScorePopups();", 800, str(), 4, str());
    m_explodedCells.clear();
    if (m_chainLevel < kMaxChainLevel)
        ++m_chainLevel;
}

bool JBSurface::MakeGoldTile(int32_t x, int32_t y)
{
    BoardCell* cell = GetCell(x, y);
    if (cell == nullptr || cell->goldTile || cell->IsTorch())
        return false;
    TurnGold(*cell);
    cell->goldTile = true;
    ++m_goldTilesMade;
    if (m_goldTilesMade == m_goldTilesNeeded)
        if (TScript* lua = GetGameScript())
            lua->DoLuaString("PlayActionSound('jb_lastgold',1)");
    return true;
}

void JBSurface::RestoreGapAt(int32_t x, int32_t y)
{
    BoardCell* cell = GetCell(x, y);
    if (cell == nullptr || cell->kind != CellKind::kExit)
        return;
    RestoreBaseTile(*cell);
    if (cell->tileSet != nullptr) {
        const TVec2 centre = cell->tileSet->GetCenter();
        SpawnParticles(centre.x, centre.y, 1, "particles/explosion.lua", 1000, 1000);
    }
}

} // namespace zandor_interactive
