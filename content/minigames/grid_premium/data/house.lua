-- The painting of the house in twelve tiles of 64 pixels, four by three:
-- the tiles of the atlas (house.jpg.png) in order, where each lies (1 the
-- painting, 2 its copy); the copy differs at positions 5 (the moon) and 10
-- (the door). Press the two tiles of the copy that differ.
return {
  TileSize = 64, TileSpareSize = 0, ImageTileWidth = 4, ImageTileHeight = 3,
  TileOrder = {
    { ImageIndex = 0, Type = 1 }, { ImageIndex = 1, Type = 1 }, { ImageIndex = 2, Type = 1 },
    { ImageIndex = 3, Type = 1 }, { ImageIndex = 4, Type = 1 }, { ImageIndex = 5, Type = 1 },
    { ImageIndex = 6, Type = 1 }, { ImageIndex = 7, Type = 1 }, { ImageIndex = 8, Type = 1 },
    { ImageIndex = 9, Type = 1 }, { ImageIndex = 10, Type = 1 }, { ImageIndex = 11, Type = 1 },
    { ImageIndex = 5, Type = 2 }, { ImageIndex = 10, Type = 2 },
  },
}
