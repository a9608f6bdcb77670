// What the board shows of its cells: tiles and the board's shape, the jewels
// and covers lying on them, their explosions' particles and score pop-ups.
#include "game/jewel_board/board_cells.h"

#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/basic_sequencer.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Keys under which animations are attached to a set. StopJewelMotion looks for a jewel's moves
// under the position key, and the pop-ups and the departing gold tiles use it too, so adding and
// removing must agree on the number.
constexpr int kPositionAnimation = 3;
constexpr int kShineAnimation = 2;
constexpr int kScaleAnimation = 5;
const char* const kPopupFont = "fonts/bazar.mvec";
constexpr int kPopupFontSize = 24;
constexpr uint32_t kPopupMs = 600;
constexpr uint32_t kContentFadeSteps = 10;
constexpr uint32_t kTileFadeSteps = 20;
constexpr int kTileFadeOutSteps = 50;
const char* const kScorePopupTemplate = "BlockScoreGained";
// Not a number in the table below: it asks SpawnExplosion to work out the explosion from the jewel
// lying in the cell.
constexpr uint32_t kExplosionFromCell = 10000;
constexpr uint32_t kBuriedExplosion = 40;
constexpr uint32_t kIceExplosion = 41;
constexpr uint32_t kWhitePearlSpecial = 60;
// The fall of the board's first fill starts this far above the cells.
constexpr float kStartDrop = 600.0f;
// Single precision, as the fall's speed has always been measured.
constexpr float kNinth = 1.0f / 9.0f;

// The fixed kinds of jewel, with their explosions.
struct JewelKind
{
    const char* name;
    uint32_t number;
    const char* script;
    uint32_t time;
};

// Rows with a name are found by the jewel type's name, rows without one only by number. A row
// without a script has a number but can't be exploded. The time is both the length given to the
// particles and the wait reported through HoldExplosionsFor.
const JewelKind kJewelKinds[] = {
    {"gren", 1, "particles/explosion_gren.lua", 270},
    {"red", 2, "particles/explosion_red.lua", 272},
    {"blue", 3, "particles/explosion_blue.lua", 273},
    {"diamond", 4, "particles/explosion_diamond.lua", 273},
    {"tigereye", 5, "particles/explosion_tigereye.lua", 260},
    {"amethyst", 6, "particles/explosion_amethyst.lua", 261},
    {"amber", 7, "particles/explosion_amber.lua", 262},
    {"mandarin", 8, "particles/explosion_mandarin.lua", 300},
    {"seashel", 9, nullptr, 0},
    {"goldcoin", 20, "particles/explosion_goldcoin.lua", 450},
    {"blackpearl", 22, "particles/explosion_blackpearl.lua", 250},
    {"whitepearl", 23, "particles/explosion_whitepearl.lua", 250},
    {"fire", 24, "particles/explosion_fire.lua", 1150},
    {"clock", 26, "particles/explosion_clock.lua", 250},
    {"beetle", 27, "particles/explosion_beetle.lua", 1150},
    {"ignite", 28, "particles/explosion_ignite.lua", 220},
    {"moondust", 29, "particles/explosion_moondust.lua", 250},
    {nullptr, 40, "particles/explosion_burried.lua", 750},
    {nullptr, 41, "particles/explosion_ice.lua", 750},
    {nullptr, 60, "particles/special_whitepearl.lua", 1750},
    {nullptr, 61, "particles/special_ignite.lua", 300},
};

uint32_t KindNumber(const str& name)
{
    // The null check must come before strcmp, as the cover and special rows have no name. The
    // match is exact, and a name outside the table is fatal.
    for (const JewelKind& kind : kJewelKinds)
        if (kind.name != nullptr && std::strcmp(kind.name, name.c_str()) == 0)
            return kind.number;
    FatalError("unknown type");
}

const JewelKind& KindOfNumber(uint32_t number)
{
    // A row without a script counts as not found, so number 9 is as fatal here as a number missing
    // from the table.
    for (const JewelKind& kind : kJewelKinds)
        if (kind.number == number && kind.script != nullptr)
            return kind;
    FatalError("Invalid value");
}

// A cell without a tile set answers (0, 0), so whatever is centred on it lands at the origin
// instead of failing.
TVec2 TileCenter(const BoardCell& cell)
{
    return cell.tileSet != nullptr ? cell.tileSet->GetCenter() : TVec2(0.0f, 0.0f);
}

// Moves the set so that its centre lies on the point.
void CentreOn(VisualItemSet& set, const TVec2& point)
{
    // Move takes a distance, not a position, hence the difference between the point and the
    // present centre.
    const TVec2 centre = set.GetCenter();
    set.Move(TVec2(point.x - centre.x, point.y - centre.y));
}

} // namespace

BoardCells::BoardCells(JBSurface& board, JewelBoardModel& model) : m_board(board), m_model(model)
{
}

BoardCells::~BoardCells() = default;

void BoardCells::UpdateBoardShape()
{
    VisualItemManager& items = *m_board.GetItemManager();
    VisualItemSetList shadows;
    items.FindSetsContaining(shadows, "_ef_sh");
    SetSetListEnabled(shadows, false);
    // The model takes the shape before the loop below, which chooses each tile's image and
    // visibility from the cells' kind and torch number.
    m_model.TakeShape();
    VisualItemSet* tileTemplate = items.GetSet(m_board.GetName() + "_pr_policko", true);
    if (tileTemplate == nullptr)
        FatalError(Format("Board %s has no set %s_pr_policko", m_board.GetName(), m_board.GetName()));
    tileTemplate->SetEnabled(false);
    const Image* tileImage =
        tileTemplate->GetItem(0) != nullptr ? tileTemplate->GetItem(0)->GetImage() : nullptr;
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            // Set names count rows and columns from 1 while cells count from 0: the cell at (0, 3)
            // has the set ending in "_pr_blr1s4". GetCellSet builds the same name.
            cell.tileSet = items.GetSet(
                Format("%s_pr_blr%is%i", m_board.GetName(), int(cell.x + 1), int(cell.y + 1)), true);
            if (cell.tileSet != nullptr) {
                const Image* source = tileImage;
                if (cell.torchNumber > 0) {
                    // TakeTorchTemplate has to run before this on a board with torches, or the
                    // first torch cell that has a tile set ends in a fatal error.
                    if (m_torchTemplate == nullptr)
                        FatalError(Format("Board %s has torch cells but no set %s_pr_torch",
                                          m_board.GetName(), m_board.GetName()));
                    source = m_torchTemplate->GetItem(0) != nullptr ? m_torchTemplate->GetItem(0)->GetImage()
                                                                    : nullptr;
                }
                VisualItem* item = cell.tileSet->GetItem(0);
                // Each tile gets a clone of its own, handed over through release(), so the
                // template keeps its image and can serve the next cell.
                if (item != nullptr && source != nullptr)
                    item->SetImage(Image::Clone(source).release());
                if (cell.torchNumber > 0) {
                    cell.tileShown = true;
                    cell.tileSet->SetEnabled(cell.kind >= CellKind::kPlayable);
                } else {
                    // Torch tiles are shown even on a board with transparent tiles; ordinary ones
                    // are hidden there until TurnGold shows them.
                    cell.tileShown = !m_transparentTiles;
                    cell.tileSet->SetEnabled(cell.kind >= CellKind::kPlayable && cell.tileShown);
                }
            }
        }
}

void BoardCells::PlaceJewel(BoardCell& cell, VisualItemSet* set, uint32_t typeIndex)
{
    m_model.PlaceJewel(cell, std::make_unique<GameSet>(set, typeIndex, &m_board));
}

VisualItemSet* BoardCells::CreateJewelSet(BoardCell& cell, uint32_t& typeIndex)
{
    // The chosen type goes back through typeIndex, which the caller needs for PlaceJewel. A null
    // result means that no type was picked or that the clone failed, and then nothing has been
    // placed in the cell.
    typeIndex = m_model.PickNewJewelType(cell);
    if (typeIndex == kNoJewelType)
        return nullptr;
    // The serial makes each clone's name different, since many jewels are cloned from the same
    // type's set.
    ++m_jewelSerial;
    JewelType& type = *m_model.GetJewelTypes()[typeIndex];
    VisualItemSet* set =
        m_board.GetItemManager()->CloneSet(type.set->GetName(), Format("_%u", m_jewelSerial), false);
    if (set == nullptr)
        return nullptr;
    set->SetTransparency(1.0f);
    set->SetEnabled(true);
    for (uint32_t i = 0; i < set->GetSlotCount(); ++i)
        if (VisualItem* item = set->GetItem(i))
            item->SetSelectable(true);
    // The hint's shine.
    set->RemoveAnimations(kShineAnimation);
    // The key was emptied first, so the set carries at most one shine. Here it's only attached;
    // MakeCoverSet also starts it.
    if (std::shared_ptr<KeyedAnimation> shine = type.CreateShineAnimation())
        set->AddAnimation(kShineAnimation, shine);
    return set;
}

void BoardCells::DropJewelInto(BoardCell& cell, bool dust)
{
    if (m_board.GetBoardState() == BoardState::kEnding)
        return;
    const TVec2 target = TileCenter(cell);
    std::unique_ptr<MersenneTwister> random = NewBoardRandom();
    // NextDouble53 lies in [0, 1), so r runs from -10 to 0 after truncation and d from -5 to 5. A
    // draw of 0.5 gives -5.5, r = -5 and d = 0. The spread keeps neighbouring jewels from falling
    // in a straight line.
    const int r = int(random->NextDouble53() * -11.0);
    const int d = -5 - r;
    float startY;
    float distance;
    // The start and the distance take up d with opposite signs, so the jewel ends on its tile
    // whatever was drawn. With a target at 200 and d = 3, a refill starts at -2 and falls 202; the
    // first fill starts at -397 and falls 597.
    if (m_board.GetBoardState() == BoardState::kStarting) {
        startY = target.y - kStartDrop + float(d);
        distance = kStartDrop - float(d);
    } else {
        startY = float(d - 5);
        distance = std::trunc(target.y + 5.0f - float(d));
    }
    uint32_t typeIndex = kNoJewelType;
    VisualItemSet* set = CreateJewelSet(cell, typeIndex);
    if (set == nullptr)
        return;
    // The cell must own the jewel before the fall starts, because the move at the end goes through
    // cell.jewel.
    PlaceJewel(cell, set, typeIndex);
    // Under ice or earth the jewel is put straight on its tile without a fall. A clouded cell
    // still gets the falling jewel.
    if ((cell.iced || cell.buried) && !cell.clouded) {
        CentreOn(*set, target);
        return;
    }
    CentreOn(*set, TVec2(target.x, startY));
    const float base = m_board.GetBoardState() == BoardState::kStarting ? 660.0f : 330.0f;
    // Distance adds little to the time, so longer falls are faster: a refill falling 202 takes
    // 22.4 + 330, cut to 352, and a first fill of 600 takes 726.
    const uint32_t duration = uint32_t(std::trunc(distance * kNinth + base));
    cell.jewel->Move(duration, dust, false, false, TVec2(0.0f, distance));
}

void BoardCells::StopJewelMotion(BoardCell& cell, bool force)
{
    if (!cell.jewel || cell.jewel->set == nullptr)
        return;
    VisualItemSet& set = *cell.jewel->set;
    const VisualItemSet::AnimationList moves = set.GetAnimations(kPositionAnimation);
    if (moves.empty())
        return;
    // Without force, one unfinished move is enough to leave the jewel alone. With force it's
    // stopped in mid-flight, as DropJewelOut needs.
    if (!force) {
        for (const std::shared_ptr<KeyedAnimation>& move : moves)
            if (!move->GetSequencer()->IsAtEnd())
                return;
        // A move that ended since the last update still shows its previous
        // frame's value: take its last key, where the jewel rests.
        for (const std::shared_ptr<KeyedAnimation>& move : moves)
            move->Update(true);
    }
    // The offset has to be read before the animations are removed and the offset is cleared. It's
    // then added to the set's own position: a jewel stopped 120 pixels into its fall is moved by
    // 120 and shows no jump.
    const TVec2 offset = set.GetAnimatedOffset();
    set.StopAllAnimations();
    set.RemoveAnimations(kPositionAnimation);
    set.SetOffset(TVec2(0.0f, 0.0f));
    // The jewel stays where it was seen.
    set.Move(offset);
}

void BoardCells::AddSingleJewel(int32_t x, int32_t y, bool dust)
{
    BoardCell* cell = m_model.GetCell(x, y);
    if (cell == nullptr) {
        LogWarning("JEWELBOARD",
                   Format("AddSingleJewel(%i, %i) is off the board %s", int(x), int(y), m_board.GetName()));
        return;
    }
    DropJewelInto(*cell, dust);
}

void BoardCells::RemoveSingleJewel(int32_t x, int32_t y, bool)
{
    BoardCell* cell = m_model.GetCell(x, y);
    if (cell == nullptr) {
        LogWarning("JEWELBOARD", Format("RemoveSingleJewel(%i, %i) is off the board %s", int(x), int(y),
                                        m_board.GetName()));
        return;
    }
    DropJewelOut(*cell);
}

void BoardCells::DropJewelOut(BoardCell& cell)
{
    if (!cell.jewel || cell.jewel->set == nullptr)
        return;
    // A running fall is first turned into a plain position, so the drop of 650 begins where the
    // jewel is seen.
    StopJewelMotion(cell, true);
    cell.jewel->Move(600, false, true, false, TVec2(0.0f, 650.0f));
    // The cell keeps its jewel while the set drops; DeleteDroppingJewels later deletes the set and
    // clears the jewel's pointer to it.
    m_droppingJewels.push_back(cell.jewel->set);
}

void BoardCells::MakeCoverSet(BoardCell& cell, uint32_t slot)
{
    // A cell that already has a cover set keeps it, so repeated calls add no second one. A slot
    // with no obscurer type is skipped silently and the cell stays without a visible cover.
    if (cell.coverSet != nullptr || slot >= m_model.GetObscurerTypes().size() ||
        !m_model.GetObscurerTypes()[slot])
        return;
    const JewelType& type = *m_model.GetObscurerTypes()[slot];
    VisualItemSet* set = m_board.GetItemManager()->CloneSet(
        type.set->GetName(), Format("_%i_%i", int(cell.x), int(cell.y)), false);
    if (set == nullptr)
        return;
    set->SetEnabled(true);
    set->SetTransparency(1.0f);
    set->SetSelectable(true);
    CentreOn(*set, TileCenter(cell));
    set->RemoveAnimations(kShineAnimation);
    if (std::shared_ptr<KeyedAnimation> shine = type.CreateShineAnimation()) {
        set->AddAnimation(kShineAnimation, shine);
        shine->GetSequencer()->Restart();
    }
    cell.coverSet = set;
}

void BoardCells::CreateStartCovers()
{
    // The model's reset comes first, since the loop makes sets from the flags as it finds them.
    // Slot 0 is the ice and slot 1 the earth; for a cell with both flags the ice would win, as
    // MakeCoverSet doesn't replace a set.
    m_model.ResetStartCovers();
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.iced)
                MakeCoverSet(cell, 0);
            if (cell.buried)
                MakeCoverSet(cell, 1);
        }
}

void BoardCells::RemoveCoverSets()
{
    VisualItemManager& items = *m_board.GetItemManager();
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row)
            if (cell.IsCovered() && cell.coverSet != nullptr) {
                // Only cells whose cover flags are still set are reached, so this belongs before
                // the flags are cleared. The pointer is emptied as well, because MakeCoverSet
                // takes a non-null one for an existing cover.
                items.DeleteSet(cell.coverSet);
                cell.coverSet = nullptr;
            }
}

void BoardCells::TurnGold(BoardCell& cell)
{
    VisualItem* gold = m_goldTemplate != nullptr ? m_goldTemplate->GetItem(0) : nullptr;
    VisualItem* tile = cell.tileSet != nullptr ? cell.tileSet->GetItem(0) : nullptr;
    // Everything needed is checked before the first change, so a cell is never marked gold while
    // its tile still shows the old image.
    if (gold == nullptr || gold->GetImage() == nullptr || tile == nullptr)
        return;
    tile->SetName(cell.tileSet->GetName() + "_pr_goldtile");
    tile->SetImage(Image::Clone(gold->GetImage()).release());
    cell.goldTile = true;
    cell.tileShown = true;
    // Holes and exits are marked gold too, but their tile isn't switched on.
    if (cell.kind > CellKind::kExit)
        cell.tileSet->SetEnabled(true);
}

void BoardCells::RestoreBaseTile(BoardCell& cell)
{
    // The kind is restored even for a cell without a tile set; only the visual part is skipped.
    cell.kind = CellKind::kPlayable;
    if (cell.tileSet == nullptr)
        return;
    cell.tileSet->SetEnabled(true);
    cell.tileSet->FadeIn(kTileFadeSteps);
    // Undoes the flight that RemoveGoldenTile gave the tile: without clearing both the animation
    // and the offset, the tile would stay displaced by up to 800 pixels.
    cell.tileSet->RemoveAnimations(kPositionAnimation);
    cell.tileSet->SetOffset(TVec2(0.0f, 0.0f));
    if (VisualItem* item = cell.tileSet->GetItem(0))
        item->SetName(Format("base_board_pr_bpr%is%i", int(cell.x), int(cell.y)));
}

void BoardCells::FadeInContents(BoardCell& cell)
{
    if (cell.jewel && cell.jewel->set != nullptr) {
        cell.jewel->set->SetEnabled(true);
        cell.jewel->set->FadeIn(kContentFadeSteps);
    }
    // Ice is left out: a cover on a cell that is only iced isn't faded in here.
    if ((cell.buried || cell.clouded) && cell.coverSet != nullptr) {
        cell.coverSet->SetEnabled(true);
        cell.coverSet->FadeIn(kContentFadeSteps);
    }
}

void BoardCells::SpawnExplosion(uint32_t kind, const BoardCell& cell, bool asCover)
{
    // For a cover the kind passed in is ignored, and earth wins over ice. The cell must still be
    // iced or buried when this is called; otherwise the placeholder 10000 remains and KindOfNumber
    // ends in a fatal error.
    if (asCover) {
        kind = kExplosionFromCell;
        if (cell.iced)
            kind = kIceExplosion;
        if (cell.buried)
            kind = kBuriedExplosion;
    } else if (kind == kExplosionFromCell) {
        const uint32_t type = cell.GetJewelTypeIndex();
        if (type >= m_model.GetJewelTypes().size()) {
            // Nothing lies there to explode.
            LogWarning("JEWELBOARD", Format("Explosion of cell (%u, %u) of %s without a jewel", cell.x,
                                            cell.y, m_board.GetName()));
            return;
        }
        kind = KindNumber(m_model.GetJewelTypes()[type]->name);
    }
    const JewelKind& explosion = KindOfNumber(kind);
    TVec2 point = TileCenter(cell);
    if (kind == kWhitePearlSpecial)
        point = TVec2(point.x - 1.0f, point.y + 14.0f);
    else if (kind == kBuriedExplosion)
        point = TVec2(point.x - 41.0f, point.y - 37.0f);
    // The wait is only recorded here; TakeLongestExplosion hands it out once the whole batch has
    // been spawned.
    HoldExplosionsFor(explosion.time);
    SpawnBoardParticles(point.x, point.y, 1, explosion.script, int(explosion.time), int(explosion.time));
}

VisualItemSet* BoardCells::ShowScorePopup(int32_t points, const BoardCell& cell, uint32_t time)
{
    VisualItemSet* set = CloneScorePopupSet(int(cell.x), int(cell.y), int(points), int(time));
    // Without an item to write on, the clone is returned as it is, possibly null, and isn't listed
    // for ClearScorePopups.
    VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
    if (item == nullptr)
        return set;
    const int size = m_board.GetDragStep();
    auto* text = new ZdTextGraphic(Format("+%i", int(points)), size, size, 0, kPopupFont, kPopupFontSize,
                                   TColor(0.88627f, 0.8745f, 0.549f, 1.0f));
    text->SetSize(size, size);
    item->SetTextGraphic(text, TRect(0, 0, size, size));
    const TVec2 centre = TileCenter(cell);
    item->SetPosition(TVec2(centre.x - float(size) / 4.0f, centre.y - float(size) / 4.0f));
    set->SetEnabled(true);
    m_scorePopups.push_back(set);
    StartPopupAnimation(*set);
    return set;
}

void BoardCells::StartPopupAnimation(VisualItemSet& set)
{
    // Scale and movement share one sequencer, so they end together and ClearScorePopups can judge
    // the pop-up by its scale alone. The keys fall at 0, 300 and 600 ms: the text grows from 0.1
    // to full size and shrinks again while rising 20 pixels.
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(kPopupMs, true, true);
    KeyRecord keys[3];
    const float scales[3] = {0.1f, 1.0f, 0.1f};
    for (int i = 0; i < 3; ++i) {
        keys[i].time = uint32_t(i) * kPopupMs / 2;
        keys[i].value = TVec3(scales[i], scales[i], 0.0f);
    }
    set.AddAnimation(kScaleAnimation, CreateKeyedAnimation(keys, 3, str(), sequencer));
    set.AddAnimation(kPositionAnimation,
                     CreateMoveKeyAnimation(TVec3(0.0f, 0.0f, 0.0f), TVec3(0.0f, -20.0f, 0.0f), sequencer));
    sequencer->Restart();
}

void BoardCells::HoldExplosionsFor(uint32_t ms)
{
    // Explosions run side by side, so the longest counts, not the sum: 750 for ice and 272 for a
    // red jewel hold for 750.
    m_explosionDelay = std::max(m_explosionDelay, ms);
}

uint32_t BoardCells::TakeLongestExplosion()
{
    const uint32_t longest = m_explosionDelay;
    // Reading also resets: a second call with no explosion in between answers 0, and the next
    // batch starts afresh.
    m_explosionDelay = 0;
    return longest;
}

void BoardCells::ClearScorePopups()
{
    VisualItemManager* items = m_board.GetItemManager();
    for (auto it = m_scorePopups.begin(); it != m_scorePopups.end();) {
        VisualItemSet* set = *it;
        const VisualItemSet::AnimationList scales = set->GetAnimations(kScaleAnimation);
        // A pop-up with no scale animation or no sequencer counts as finished, so it can't stay in
        // the list for good.
        const std::shared_ptr<Sequencer> sequencer =
            scales.empty() || !scales.front() ? nullptr : scales.front()->GetSequencer();
        if (sequencer && !sequencer->IsAtEnd()) {
            ++it;
            continue;
        }
        // The pointer leaves the list before the set is deleted, and erase gives the next
        // position, so the loop doesn't advance by itself here.
        it = m_scorePopups.erase(it);
        set->StopAllAnimations();
        if (items != nullptr)
            items->DeleteSet(set);
    }
}

VisualItemSet* BoardCells::CloneScorePopupSet(int a, int b, int c, int d)
{
    return m_board.GetItemManager()->CloneSet("BlockScoreGained", Format("_%i_%i_%i_%i", a, b, c, d), false);
}

void BoardCells::DeleteDroppingJewels()
{
    VisualItemManager* items = m_board.GetItemManager();
    // Only the jewel's pointer to its set is emptied, not the cell: the jewel itself stays, and
    // IsFreeForJewel goes on answering false until it's removed elsewhere.
    for (VisualItemSet* set : m_droppingJewels) {
        // The cell still names the set until its jewel is cleared.
        for (BoardRow& row : m_model.GetBoard())
            for (BoardCell& cell : row)
                if (cell.jewel && cell.jewel->set == set)
                    cell.jewel->set = nullptr;
        if (items != nullptr)
            items->DeleteSet(set);
    }
    m_droppingJewels.clear();
}

void BoardCells::RemoveGoldenTile(int32_t x, int32_t y)
{
    BoardCell* cell = m_model.GetCell(x, y);
    VisualItemSet* set = GetCellSet(x, y);
    if (cell == nullptr || set == nullptr) {
        LogWarning("JEWELBOARD", Format("RemoveGoldenTile(%i, %i) has no tile on the board %s", int(x),
                                        int(y), m_board.GetName()));
        return;
    }
    // The cell becomes an exit at once, while its tile is still fading and flying 800 pixels
    // upwards for 500 ms.
    cell->kind = CellKind::kExit;
    if (cell->tileSet != nullptr)
        cell->tileSet->FadeOut(kTileFadeOutSteps);
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(500, true, false);
    set->AddAnimation(kPositionAnimation,
                      CreateMoveKeyAnimation(TVec3(0.0f, 0.0f, 0.0f), TVec3(0.0f, -800.0f, 0.0f), sequencer));
    sequencer->Restart();
}

void BoardCells::RestoreBoardShape()
{
    if (!m_model.IsShapeRestoreNeeded())
        return;
    // The model decides which cells are affected and calls back for the visuals, the first
    // function bringing a tile back and the second fading one out. UpdateBoardShape must follow,
    // as it sets each tile's image and visibility anew from the restored kinds.
    m_model.RestoreShape([this](BoardCell& cell) { RestoreBaseTile(cell); },
                         [](BoardCell& cell) {
                             if (cell.tileSet != nullptr)
                                 cell.tileSet->FadeOut(kTileFadeOutSteps);
                         });
    UpdateBoardShape();
}

VisualItemSet* BoardCells::GetCellSet(int32_t x, int32_t y) const
{
    VisualItemManager* items = m_board.GetItemManager();
    return items != nullptr
               ? items->GetSet(Format("%s_pr_blr%is%i", m_board.GetName(), int(x + 1), int(y + 1)), true)
               : nullptr;
}

void BoardCells::TakeTorchTemplate()
{
    m_torchTemplate = m_board.GetItemManager()->GetSet(m_board.GetName() + "_pr_torch", true);
    // Only the template's image is used, so it stays hidden. A board may lack this set;
    // UpdateBoardShape objects only if it meets a torch tile.
    if (m_torchTemplate != nullptr)
        m_torchTemplate->SetEnabled(false);
}

void BoardCells::TakeGoldTemplate()
{
    m_goldTemplate = m_board.GetItemManager()->GetSetContaining("_pr_goldtile", false);
    // TurnGold copies the image from this hidden set, and until it has been taken TurnGold changes
    // nothing.
    m_goldTemplate->SetEnabled(false);
}

void BoardCells::TakeScorePopupTemplate()
{
    // CloneScorePopupSet finds the template by the same name, not through this pointer, so the two
    // names must stay equal.
    m_scorePopupTemplate = m_board.GetItemManager()->GetSet(kScorePopupTemplate, true);
    if (m_scorePopupTemplate == nullptr)
        FatalError(Format("Board %s has no set %s", m_board.GetName(), str(kScorePopupTemplate)));
    m_scorePopupTemplate->SetEnabled(false);
}
} // namespace zandor_interactive
