-- The tangram's pictures: the table, the teal screen-ID swatch, the
-- figure's outline (its seven cells, where the pieces' corners lie at
-- (271 + 60 n, 211)), the seven pieces, the two layers they are drawn on and
-- the finished figure (a brass plaque with the seven shapes inlaid).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_tangram"
local items = { K.Sprite(n .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "teal", 0, 0, 16, 16),
                -- The figure's outline on the table: seven cells where the
                -- pieces go (tools/sample_art/tangram_target.svg).
                { name = n .. "_ef_target", image = { image = "target.png", x = 259, y = 199 } } }
-- The pieces, cut from the pieces' sheet (tools/sample_art/tangram_pieces.svg):
-- two large triangles, the medium one, the parallelogram, the square and
-- two small triangles, as the level gives the pieces their kinds.
local cells = { 0, 44, 88, 132, 176, 220, 264 }
for i = 1, 7 do items[#items + 1] = K.Sprite(n .. "_pr_part" .. i, "pieces.png", cells[i], 0, 0, 0, 40, 40) end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Sprite(n .. "_pr_row_done", "pieces.png", 0, 44, 262, 100, 500, 100)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "target.png", width = 432, height = 64 },
                                          { image = "pieces.png", width = 512, height = 148 } }) }
