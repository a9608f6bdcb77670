-- The bonus tangram's pictures: the table, the pink screen-ID swatch, the
-- boat's outline on an inlaid board (tools/sample_art/tangram_premium_target.svg),
-- the seven pieces, the two layers they are drawn on and the finished boat
-- (the board with the pieces inlaid as they were laid and a gold rim), over
-- the outline.
local K = SampleKit
local n = "mg_tangram_01_premium"
local items = { K.Sprite(n .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "pink", 0, 0, 16, 16),
                { name = n .. "_ef_target", image = { image = "target.png", x = 352, y = 136 } } }
-- The pieces, cut from the pieces' sheet (tools/sample_art/tangram_premium_pieces.svg),
-- as the level gives the pieces their kinds: the two large triangles, the
-- medium one, the parallelogram, the square and the two small triangles.
local cells = { { 0, 0, 124, 64 }, { 128, 0, 124, 64 }, { 256, 0, 88, 48 }, { 348, 0, 88, 48 },
                { 440, 0, 48, 48 }, { 0, 68, 64, 36 }, { 68, 68, 64, 36 } }
for i, c in ipairs(cells) do items[#items + 1] = K.Sprite(n .. "_pr_part" .. i, "pieces.png", c[1], c[2], 0, 0, c[3], c[4]) end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
-- The finished boat in each way the level lets it be laid, one a row.
for i, way in ipairs(K.TangramWays) do
  items[#items + 1] = K.Sprite(n .. "_pr_" .. K.TangramWayName("boat", way) .. "_done", "pieces.png",
                               0, 108 + 188 * (i - 1), 352, 136, 320, 184)
end
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "target.png", width = 320, height = 184 },
                                          { image = "pieces.png", width = 512, height = 860 } }) }
