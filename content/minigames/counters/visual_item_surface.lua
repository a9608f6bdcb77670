-- The counters' pictures: the board, the green screen-ID swatch, two rows of
-- three cells (drawn, and their markers), two kinds of counter, the shadow (drawn on the table:
-- tools/sample_art/counters.svg) and the draw-order marker.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_counters"
local items = { K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "green", 0, 0, 16, 16),
                K.Sprite(n .. "_ef_sh1", "counters.png", 142, 0, 0, 0, 50, 50) }
-- The cells: the puzzle keeps its markers hidden and takes only their
-- centres, so each cell is drawn again, as the table's socket, beneath.
for r = 1, 2 do
  for c = 1, 3 do
    items[#items + 1] = K.Sprite(n .. "_ef_cellr" .. r .. "s" .. c, "counters.png", 0, 0, 340 + 60 * c, 240 + 60 * r, 50, 50)
  end
end
for r = 1, 2 do
  for c = 1, 3 do items[#items + 1] = K.Sprite(n .. "_pr_blr" .. r .. "s" .. c, "counters.png", 0, 0, 340 + 60 * c, 240 + 60 * r, 50, 50) end
end
items[#items + 1] = K.Sprite(n .. "_pr_token1", "counters.png", 54, 0, 0, 0, 40, 40)
items[#items + 1] = K.Sprite(n .. "_pr_token2", "counters.png", 98, 0, 0, 0, 40, 40)
items[#items + 1] = K.Box(n .. "_pr_toplevel", "grey", 0, 760, 4, 4)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "counters.png", width = 192, height = 50 } }) }
