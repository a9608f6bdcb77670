-- The counters' pictures: the board, the green screen-ID swatch, the
-- level's cells in three rows of four places (drawn where the level has a
-- cell, and a marker at every place), two kinds of counter, the shadow
-- (drawn on the table: tools/sample_art/counters.svg) and the draw-order
-- marker.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_counters"
local level = dofile("minigames/counters/token_surface.lua").board_table.board_definition
local items = { K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "green", 0, 0, 16, 16),
                K.Sprite(n .. "_ef_sh1", "counters.png", 142, 0, 0, 0, 50, 50) }
-- The cells: the puzzle keeps its markers hidden and takes only their
-- centres, so each cell is drawn again, as the table's socket, beneath.
-- The places are 60 pixels apart, the first one's middle at (422, 295).
local function Place(r, c) return 337 + 60 * c, 210 + 60 * r end
for r, row in ipairs(level) do
  for c, code in ipairs(row) do
    if code ~= 0 then
      local x, y = Place(r, c)
      items[#items + 1] = K.Sprite(n .. "_ef_cellr" .. r .. "s" .. c, "counters.png", 0, 0, x, y, 50, 50)
    end
  end
end
for r, row in ipairs(level) do
  for c in ipairs(row) do
    local x, y = Place(r, c)
    items[#items + 1] = K.Sprite(n .. "_pr_blr" .. r .. "s" .. c, "counters.png", 0, 0, x, y, 50, 50)
  end
end
items[#items + 1] = K.Sprite(n .. "_pr_token1", "counters.png", 54, 0, 0, 0, 40, 40)
items[#items + 1] = K.Sprite(n .. "_pr_token2", "counters.png", 98, 0, 0, 0, 40, 40)
items[#items + 1] = K.Box(n .. "_pr_toplevel", "grey", 0, 760, 4, 4)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "counters.png", width = 192, height = 50 } }) }
