-- The bonus tangram's pictures: the table, the pink screen-ID swatch, the
-- seven pieces, the two layers they are drawn on and the finished figure
-- (a brass plaque with the seven shapes inlaid).
local K = SampleKit
local n = "mg_tangram_01_premium"
local items = { K.Sprite(n .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "pink", 0, 0, 16, 16) }
-- The pieces, cut from the pieces' sheet (tools/sample_art/tangram_pieces.svg):
-- two large triangles, the medium one, the parallelogram, the square and
-- two small triangles, as the level gives the pieces their kinds.
local cells = { 0, 44, 88, 132, 176, 308, 264 }
for i = 1, 7 do items[#items + 1] = K.Sprite(n .. "_pr_part" .. i, "pieces.png", cells[i], 0, 0, 0, 40, 40) end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Sprite(n .. "_pr_rows_done", "pieces.png", 0, 148, 362, 100, 300, 160)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "pieces.png", width = 512, height = 312 } }) }
