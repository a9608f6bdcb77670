/*
 * Builds the two tile grids of a picture pair from a Lua data file and an atlas, then eases, draws
 * and hit-tests their tiles. Loading cuts one sprite per data entry, fills the difference grid's
 * gaps with copies of base tiles and gives each differing tile a copy of the base picture to show
 * once pushed. Afterwards a change of a tile's flags must be followed by Retarget, which
 * TogglePush does itself; ApplyScales then advances the eases each frame and Draw shows the
 * result. Positions are kept relative to an origin that is worked out anew from the region item
 * for each draw and hit test.
 */
#include "game/minigames_difference/tile_grid.h"

#include "game/surfaces/clip_rect_scope.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/renderer/draw_parameters.h"
#include "core/renderer/texture.h"
#include "core/script/lua_table.h"
#include "core/script/lua_value.h"
#include "core/script/script.h"
#include "core/script/sprite.h"

#include <lua.hpp>

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kPushSound = "differences_square_push";
const char* const kPopSound = "differences_square_pop";

// The transform is rebuilt from scratch because ApplyScales comes here again and again: scaling
// the old matrix would compound, so 0.8 would become 0.64 on the second call.
void PlaceSprite(TSprite& sprite, const TVec2& position, float scale)
{
    TDrawParams& params = sprite.GetParams();
    params.transform = TMat3();
    if (scale != 1.0f)
        params.transform.Scale(scale);
    params.SetTranslation(position);
}

} // namespace

TileState::TileState() : sequencer(CreateBasicSequencer(kEaseMs, true, true))
{
    // A new tile starts at rest, with no ease running until the first Retarget.
    sequencer->SkipToEnd();
}

float TileState::TargetScale() const
{
    // The factors multiply, so a tile both hovered and pushed aims at 0.95 * 0.8 = 0.76.
    return (hovered ? kHoverScale : 1.0f) * (pushed ? kPushScale : 1.0f);
}

float TileState::CurrentScale() const
{
    // A linear blend by the ease's progress: from 1.0 to 0.8, half way through, gives 0.9.
    return fromScale + (toScale - fromScale) * float(sequencer->GetProgress());
}

void TileState::Retarget()
{
    // The order matters. CurrentScale needs the old toScale and the progress up to now, so it is
    // read before the restart and before the new target is stored; otherwise the tile would jump.
    // A tile popped out again when it has shrunk to 0.9 eases from 0.9 back to 1.0. The caller
    // changes the flags first, as TargetScale reads them.
    sequencer->Update();
    fromScale = CurrentScale();
    sequencer->Restart();
    toScale = TargetScale();
}

TileGrid::TileGrid(unsigned kind, unsigned width, unsigned height, unsigned tileSize)
    : m_tileSize(tileSize), m_kind(kind), m_tiles(size_t(width) * height),
      m_foundTiles(size_t(width) * height), m_positions(size_t(width) * height),
      m_states(size_t(width) * height), m_width(width), m_height(height)
{
}

TileGrid::~TileGrid() = default;

void TileGrid::SetTile(unsigned index, std::shared_ptr<TSprite> sprite)
{
    const unsigned half = m_tileSize / 2;
    const unsigned column = index % m_width;
    const unsigned row = index / m_width;
    // The cell's centre, measured from the middle of the grid. With 64 pixel tiles and a width of
    // 4, column 0 gives 32 - 128 = -96 and column 3 gives 224 - 128 = 96. The index is not checked
    // here; the loader does that before calling.
    m_positions[index] = TVec2(float(column * m_tileSize + half) - float(m_width * half),
                               float(row * m_tileSize + half) - float(m_height * half));
    if (sprite)
        PlaceSprite(*sprite, m_positions[index], 1.0f);
    m_tiles[index] = std::move(sprite);
}

std::shared_ptr<TSprite> TileGrid::GetTile(unsigned index) const
{
    return m_tiles[index];
}

void TileGrid::SetFoundTile(unsigned index, std::shared_ptr<TSprite> sprite)
{
    // Uses the position SetTile stored for this index, so SetTile has to come first. The sprite
    // stays at scale 1, since ApplyScales touches only m_tiles.
    if (sprite)
        PlaceSprite(*sprite, m_positions[index], 1.0f);
    m_foundTiles[index] = std::move(sprite);
}

std::shared_ptr<TSprite> TileGrid::GetShownTile(unsigned index) const
{
    return m_states[index].pushed && m_foundTiles[index] ? m_foundTiles[index] : m_tiles[index];
}

TVec2 TileGrid::GetTilePosition(unsigned index) const
{
    return m_positions[index];
}

TVec2 TileGrid::GetOrigin() const
{
    // Without a region set or a first item the grid is centred on (0.5, 0.5). Otherwise a centre
    // at 300.7 gives 300.5.
    const VisualItem* item = m_region != nullptr ? m_region->GetItem(0) : nullptr;
    if (item == nullptr)
        return TVec2(0.5f, 0.5f);
    const TVec2 centre = item->GetCenter();
    return TVec2(float(int(centre.x)) + 0.5f, float(int(centre.y)) + 0.5f);
}

bool TileGrid::HitTile(unsigned index, const TPoint& point) const
{
    const std::shared_ptr<TSprite>& tile = m_tiles[index];
    if (!tile)
        return false;
    const TVec2 origin = GetOrigin();
    const int x = int(m_positions[index].x + origin.x);
    const int y = int(m_positions[index].y + origin.y);
    // The size comes from the source rectangle, not the eased scale. If the hit area shrank with
    // the tile, a pointer near the edge would lose the tile by the very act of hovering over it.
    const TRect& source = tile->GetParams().source;
    const int w = source.Width();
    const int h = source.Height();
    // With w = 64 and x = 204 the tile covers 172 to 235; 236 is already the neighbour's.
    const int left = x - w / 2;
    const int top = y - h / 2;
    return point.x >= left && point.x < left + w && point.y >= top && point.y < top + h;
}

void TileGrid::Draw()
{
    const TVec2 origin = GetOrigin();
    const TDrawParams parent(origin, 1.0f, 1.0f, 0);
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        if (!m_tiles[i])
            continue;
        // Drawn before the tile, and under unpushed tiles too, so it shows wherever the tile's
        // shrinking uncovers it.
        if (m_pushedBackground != nullptr)
            m_pushedBackground->DrawAt(TVec2(1.0f, 1.0f), m_positions[i] + origin, 1.0f, 0.0f, 0);
        if (m_states[i].pushed && m_foundTiles[i]) {
            // A found tile shows the painting's picture where it lies in the
            // painting, seen through the shrunk opening of its hollow: shrunk
            // itself, its picture would stand apart from its neighbours'
            // (the house's window twice, once on each side of the seam).
            const TVec2 centre = m_positions[i] + origin;
            // The opening follows the ease. For 64 pixel tiles at scale 0.8 half is 25.6, so a
            // centre at 204.5 is clipped from 179 to 230. The clip belongs to this block, so it
            // ends before the next tile is drawn.
            const float half = float(m_tileSize) * m_states[i].CurrentScale() * 0.5f;
            const ClipRectScope clip(
                TRect(int(std::lround(centre.x - half)), int(std::lround(centre.y - half)),
                      int(std::lround(centre.x + half)), int(std::lround(centre.y + half))));
            m_foundTiles[i]->DrawTree(parent, 0);
            continue;
        }
        m_tiles[i]->DrawTree(parent, 0);
    }
}

void TileGrid::ApplyScales()
{
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        TileState& state = m_states[i];
        // Draw reads the same progress for the opening of found tiles, so this belongs before Draw
        // in a frame. The state advances even where the cell has no sprite.
        state.sequencer->Update();
        if (m_tiles[i])
            PlaceSprite(*m_tiles[i], m_positions[i], state.CurrentScale());
    }
}

void TileGrid::TogglePush(unsigned index)
{
    TileState& state = m_states[index];
    // The flag flips before Retarget, which derives the new target from it.
    state.pushed = !state.pushed;
    state.Retarget();
    PlaySoundFromDatabase(state.pushed ? kPushSound : kPopSound, 1.0f, false, 0, 0);
}

std::shared_ptr<TSprite> MakeTileSprite(const std::shared_ptr<TTexture>& atlas, unsigned cell,
                                        unsigned tileSize, unsigned tileSpareSize)
{
    const unsigned stride = tileSize + 2 * tileSpareSize;
    // The stride must lie between 1 and the atlas width, or a division by zero follows here or on
    // the next line; LoadDifferencePicture checks this beforehand. Tiles of 64 with a margin of 2
    // give a stride of 68 and 30 cells a row, so cell 31 is row 1, column 1 and its square starts
    // at (70, 70).
    const unsigned cellsPerRow = kTileAtlasWidth / stride;
    const unsigned row = cell / cellsPerRow;
    const unsigned column = cell % cellsPerRow;
    std::shared_ptr<TSprite> sprite = TSprite::Create(0, atlas);
    TDrawParams& params = sprite->GetParams();
    const int left = int(column * stride + tileSpareSize);
    const int top = int(row * stride + tileSpareSize);
    params.source = TRect(left, top, left + int(tileSize), top + int(tileSize));
    params.flags |= TDrawParams::kUseSourceRect;
    return sprite;
}

std::shared_ptr<TSprite> CloneTileSprite(const TSprite& sprite)
{
    // The texture is shared but the sprite is separate, because each grid writes scale and place
    // into its own sprites: with a shared one, hovering over a difference tile would shrink the
    // base tile as well. The transform is not copied; SetTile or SetFoundTile sets it.
    std::shared_ptr<TSprite> clone = TSprite::Create(0, sprite.GetTexture());
    clone->GetParams().source = sprite.GetParams().source;
    clone->GetParams().flags = sprite.GetParams().flags;
    return clone;
}

namespace {

// Runs the data file in the script's state by dofile, its path handed over
// as an argument (never pasted into code), and keeps what it returns as the
// global "difference_data".
std::unique_ptr<TLuaTable> RunDataFile(TScript& script, const str& path)
{
    lua_State* L = script.GetOwnState();
    lua_getglobal(L, "dofile");
    LuaPushStr(L, path);
    if (script.RunFunction(1, 1) != 0) {
        lua_settop(L, 0);
        FatalError(Format("Difference data %s could not be run", path));
    }
    // Takes the file's result off the stack; a file that returns nothing leaves nil here and ends
    // in the fatal error below.
    lua_setglobal(L, "difference_data");
    std::unique_ptr<TLuaTable> data = script.GetGlobalTable("difference_data");
    if (!data)
        FatalError(Format("Difference data %s gives no table", path));
    return data;
}

} // namespace

DifferencePicture LoadDifferencePicture(const str& root, const str& name, VisualItemManager& items,
                                        const str& surfaceName)
{
    DifferencePicture picture;
    const str dataPath = Format("%sdata/%s.lua", root, name);
    {
        // A state of its own, closed once the data is read, failures too:
        // the data file cannot touch the game's globals.
        TScript script;
        // Declared after the script, like the tables read from it, so that they are destroyed
        // before the state closes.
        std::unique_ptr<TLuaTable> data = RunDataFile(script, dataPath);
        picture.tileSize = ReadUnsigned(*data, "TileSize", 0);
        picture.tileSpareSize = ReadUnsigned(*data, "TileSpareSize", 0);
        const unsigned width = ReadUnsigned(*data, "ImageTileWidth", 0);
        const unsigned height = ReadUnsigned(*data, "ImageTileHeight", 0);
        // Summed in 64 bits so that a huge margin cannot wrap past the check: 2147483648 doubled
        // in 32 bits would be 0.
        const uint64_t stride = uint64_t(picture.tileSize) + 2 * uint64_t(picture.tileSpareSize);
        if (picture.tileSize == 0 || stride > kTileAtlasWidth)
            FatalError(
                Format("Difference data %s: tiles of %u pixels with a margin of %u do not fit the atlas",
                       dataPath, picture.tileSize, picture.tileSpareSize));
        // The 64 bit product catches sizes such as 65536 by 65536, which would wrap to 0. Past
        // this check the plain unsigned products, here and in GetCount, cannot overflow.
        if (width == 0 || height == 0 || uint64_t(width) * height > (1u << 20))
            FatalError(Format("Difference data %s: a grid of %u by %u tiles", dataPath, width, height));
        std::unique_ptr<TLuaTable> order = data->GetTable("TileOrder");
        if (!order)
            FatalError(Format("Difference data %s has no TileOrder", dataPath));

        picture.texture = TTexture::Get(Format("%sdata/%s.jpg", root, name));
        picture.baseGrid = std::make_unique<TileGrid>(TileGrid::kBaseKind, width, height, picture.tileSize);
        picture.diffGrid =
            std::make_unique<TileGrid>(TileGrid::kDifferenceKind, width, height, picture.tileSize);
        picture.baseGrid->SetRegion(items.GetSetContaining("_rg_baseplace", false));
        picture.diffGrid->SetRegion(items.GetSetContaining("_rg_diffplace", false));

        // An entry's place in the list is its atlas cell: Lua entry 1 describes cell 0. ImageIndex
        // counts from 0 and says where in the grid that cell goes, so entries may come in any
        // order.
        for (unsigned k = 0; k < order->GetLength(); ++k) {
            std::unique_ptr<TLuaTable> entry = order->GetTableAt(int(k + 1));
            if (!entry)
                FatalError(Format("Difference data %s: TileOrder entry %u is no table", dataPath, k + 1));
            const unsigned position = ReadUnsigned(*entry, "ImageIndex", 0);
            const double type = entry->GetNumber("Type", 0.0);
            entry.reset();
            // SetTile indexes its vectors unchecked, so a bad position has to stop here.
            if (position >= width * height)
                FatalError(
                    Format("Difference data %s: ImageIndex %u lies outside the grid", dataPath, position));
            std::shared_ptr<TSprite> sprite =
                MakeTileSprite(picture.texture, k, picture.tileSize, picture.tileSpareSize);
            if (type == 1.0) {
                picture.baseGrid->SetTile(position, std::move(sprite));
            } else if (type == 2.0) {
                picture.diffGrid->SetTile(position, std::move(sprite));
                picture.differenceTiles.push_back(position);
            } else {
                FatalError("Unknown type of image in GridDifferenceSurface");
            }
        }
    }
    // Waits until the whole list is read, since a base tile may come after the difference at its
    // position. In a grid of 2 by 2 with one difference at position 3, positions 0 to 2 of the
    // difference grid become copies of the base.
    for (unsigned i = 0; i < picture.baseGrid->GetCount(); ++i) {
        const std::shared_ptr<TSprite> base = picture.baseGrid->GetTile(i);
        if (!base)
            FatalError(Format("Difference data %s: position %u has no base tile", dataPath, i));
        if (!picture.diffGrid->GetTile(i))
            picture.diffGrid->SetTile(i, CloneTileSprite(*base));
    }
    // Comes after the loop above, which has made sure that each base tile exists.
    for (const unsigned i : picture.differenceTiles)
        picture.diffGrid->SetFoundTile(i, CloneTileSprite(*picture.baseGrid->GetTile(i)));
    if (VisualItemSet* background = items.GetSet(surfaceName + "_pr_pushedbackground", true)) {
        // Disabling the set keeps it from showing as an item of its own; the grid draws its image
        // instead. The grid holds only a bare pointer to that image, as it does to its region, so
        // the items must outlive the picture's use.
        background->SetEnabled(false);
        VisualItem* item = background->GetItem(0);
        picture.diffGrid->SetPushedBackground(item != nullptr ? item->GetImage() : nullptr);
    }
    return picture;
}

} // namespace zandor_interactive
