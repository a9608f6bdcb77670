-- The molecule's pictures: the lab bench, the red screen-ID swatch, two
-- rows of five 60-pixel cells from (212, 300), the cell template, the two
-- atoms, the arrows, the selection marker and the shadow layer.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_molecule"
local items = { K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "red", 0, 0, 16, 16),
                K.Box(n .. "_pr_policko", "grey", 0, 700, 60, 60) }
for r = 1, 2 do
  for c = 1, 5 do items[#items + 1] = K.Box(n .. "_pr_blr" .. r .. "s" .. c, "grey", 152 + 60 * c, 240 + 60 * r, 60, 60) end
end
items[#items + 1] = K.Box(n .. "_ef_overshade", "grey", 0, 760, 4, 4)
items[#items + 1] = K.Box(n .. "_ef_sh164", "dark", 0, 0, 60, 60)
items[#items + 1] = K.Box(n .. "_pr_assemble0", "red", 600, 600, 40, 40)
items[#items + 1] = K.Box(n .. "_pr_assemble1", "blue", 700, 600, 40, 40)
for a = 0, 3 do items[#items + 1] = K.Box(n .. "_ef_arrow" .. a, "yellow", 800, 600, 20, 20) end
items[#items + 1] = K.Box(n .. "_ef_preselect", "green", 900, 600, 60, 60)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 } }) }
