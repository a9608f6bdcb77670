-- The bonus tangram's pictures: the table, the pink screen-ID swatch, the
-- seven pieces, the two layers they are drawn on and the finished figure.
local K = SampleKit
local n = "mg_tangram_01_premium"
local items = { K.Box(n .. "_ef_bg", "navy", 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "pink", 0, 0, 16, 16) }
local colours = { "red", "green", "blue", "yellow", "brown", "orange", "teal" }
for i = 1, 7 do items[#items + 1] = K.Box(n .. "_pr_part" .. i, colours[i], 0, 0, 40, 40) end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Box(n .. "_pr_rows_done", "white", 362, 100, 300, 160)
return { surface_items = K.Items(items) }
