#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TSprite;
class TTexture;
} // namespace QL50

namespace zandor_interactive {

class Image;
class Sequencer;
class VisualItemManager;
class VisualItemSet;

// The press state of one tile and the ease of its scale: a tile eases over
// 50 ms to 1.0, 0.95 while hovered, times 0.8 while pushed.
struct TileState
{
    static constexpr uint32_t kEaseMs = 50;
    static constexpr float kHoverScale = 0.95f;
    static constexpr float kPushScale = 0.8f;

    TileState();

    // The scale the flags ask for.
    float TargetScale() const;
    // The scale shown now.
    float CurrentScale() const;
    // A new ease toward the flags' scale, from the scale reached so far.
    void Retarget();

    std::shared_ptr<Sequencer> sequencer;
    float fromScale = 1.0f;
    float toScale = 1.0f;
    bool hovered = false;
    bool pushed = false;
};

// One picture of the grid difference puzzle: square tiles cut from an atlas,
// row by row, centred on the first item of its region set. The base picture
// is kind 1, the difference picture kind 2; only the latter reacts to the
// mouse and may show a background round its shrunk tiles.
class TileGrid
{
public:
    static constexpr unsigned kBaseKind = 1;
    static constexpr unsigned kDifferenceKind = 2;

    TileGrid(unsigned kind, unsigned width, unsigned height, unsigned tileSize);
    ~TileGrid();

    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;

    // Stores the sprite and places it in its cell, relative to the origin.
    void SetTile(unsigned index, std::shared_ptr<QL50::TSprite> sprite);
    std::shared_ptr<QL50::TSprite> GetTile(unsigned index) const;
    // The picture a differing tile shows once pushed in: found, it shows
    // what the base picture has there, at its own size and place, through
    // the pushed tile's shrunk square.
    void SetFoundTile(unsigned index, std::shared_ptr<QL50::TSprite> sprite);
    // The sprite drawn for the tile now.
    std::shared_ptr<QL50::TSprite> GetShownTile(unsigned index) const;
    // The tile's centre relative to the origin.
    QL50::TVec2 GetTilePosition(unsigned index) const;
    // The region item's centre truncated, plus half a pixel.
    QL50::TVec2 GetOrigin() const;
    // On the tile's full square, whatever its scale: a point on the right or
    // bottom edge belongs to the next tile.
    bool HitTile(unsigned index, const QL50::TPoint& point) const;
    void Draw();
    // Once a frame: every tile's ease, applied to its sprite.
    void ApplyScales();
    // Pushes a tile in or pops it out, with "differences_square_push" or
    // "differences_square_pop".
    void TogglePush(unsigned index);

    unsigned GetCount() const { return m_width * m_height; }
    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }
    unsigned GetKind() const { return m_kind; }
    TileState& GetState(unsigned index) { return m_states[index]; }
    const TileState& GetState(unsigned index) const { return m_states[index]; }
    void SetRegion(VisualItemSet* region) { m_region = region; }
    void SetPushedBackground(Image* background) { m_pushedBackground = background; }
    Image* GetPushedBackground() const { return m_pushedBackground; }

private:
    VisualItemSet* m_region = nullptr;
    Image* m_pushedBackground = nullptr;
    unsigned m_tileSize;
    unsigned m_kind;
    std::vector<std::shared_ptr<QL50::TSprite>> m_tiles;
    std::vector<std::shared_ptr<QL50::TSprite>> m_foundTiles;
    std::vector<QL50::TVec2> m_positions;
    std::vector<TileState> m_states;
    unsigned m_width;
    unsigned m_height;
};

// A picture pair as its data file and atlas describe it.
struct DifferencePicture
{
    std::shared_ptr<QL50::TTexture> texture;
    unsigned tileSize = 0;
    unsigned tileSpareSize = 0;
    std::unique_ptr<TileGrid> baseGrid;
    std::unique_ptr<TileGrid> diffGrid;
    // The positions of the differing tiles, in the data file's order.
    std::vector<unsigned> differenceTiles;
};

// The atlas is this wide: it holds 2048 / stride cells a row.
constexpr unsigned kTileAtlasWidth = 2048;

// A tile sprite on the atlas for its cell: the tile's square, inside the
// spare margin of the cell.
std::shared_ptr<QL50::TSprite> MakeTileSprite(const std::shared_ptr<QL50::TTexture>& atlas, unsigned cell,
                                              unsigned tileSize, unsigned tileSpareSize);
std::shared_ptr<QL50::TSprite> CloneTileSprite(const QL50::TSprite& sprite);

// Reads "<root>data/<name>.lua" in a Lua state of its own and cuts
// "<root>data/<name>.jpg" into the two grids, placed by the sets containing
// "_rg_baseplace" and "_rg_diffplace"; the set "<surface>_pr_pushedbackground",
// when there is one, is hidden and lies under the difference grid's tiles.
// Bad data is fatal, naming the file.
DifferencePicture LoadDifferencePicture(const QL50::str& root, const QL50::str& name,
                                        VisualItemManager& items, const QL50::str& surfaceName);

} // namespace zandor_interactive
