-- The tangram's pictures: the table, the teal screen-ID swatch, the house's
-- outline on an inlaid board (tools/sample_art/tangram_target.svg), the
-- seven pieces, the two layers they are drawn on and the finished house
-- (the board with the pieces inlaid as they were laid and a gold rim), over
-- the outline.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_tangram"
local items = { K.Sprite(n .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "teal", 0, 0, 16, 16),
                { name = n .. "_ef_target", image = { image = "target.png", x = 392, y = 210 } } }
-- The pieces, cut from the pieces' sheet (tools/sample_art/tangram_pieces.svg),
-- as the level gives the pieces their kinds: the two large triangles, the
-- medium one, the parallelogram, the square and the two small triangles.
local cells = { { 0, 0, 144, 76 }, { 148, 0, 144, 76 }, { 296, 0, 104, 56 }, { 404, 0, 104, 56 },
                { 0, 80, 56, 56 }, { 60, 80, 76, 42 }, { 140, 80, 76, 42 } }
for i, c in ipairs(cells) do items[#items + 1] = K.Sprite(n .. "_pr_part" .. i, "pieces.png", c[1], c[2], 0, 0, c[3], c[4]) end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
-- The finished house in each way the level lets it be laid, two a row.
for i, way in ipairs(K.TangramWays) do
  local at = { { 0, 140 }, { 244, 140 }, { 0, 384 }, { 244, 384 } }
  items[#items + 1] = K.Sprite(n .. "_pr_" .. K.TangramWayName("house", way) .. "_done", "pieces.png",
                               at[i][1], at[i][2], 392, 210, 240, 240)
end
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "target.png", width = 240, height = 240 },
                                          { image = "pieces.png", width = 512, height = 624 } }) }
