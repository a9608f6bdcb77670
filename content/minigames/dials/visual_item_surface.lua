-- The dials' pictures (drawn: tools/sample_art/dials.svg): the table, the
-- cyan screen-ID swatch, the plate the rings turn on, the two brass rings,
-- the pivot at the markers' centre, the markers, the 54 items and an unseen
-- holder of the finish. The rings' marks read how far each stands turned
-- against the plate's index (the outer ring) and the upper inner marker.
-- The plate stands in the middle of the table's panel (its centre at
-- 512, 334), so its rim and shadow stay inside the panel's frame.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_dials"
local function Cut(name, sx, sy, x, y, w, h) return K.Sprite(name, "dials.png", sx, sy, x, y, w, h) end
local items = {
  K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "cyan", 0, 0, 16, 16),
  Cut(n .. "_ef_plate", 0, 0, 304, 126, 420, 420),
  Cut(n .. "_pr_ring1", 324, 424, 432, 254, 160, 160),
  Cut(n .. "_pr_ring2", 0, 424, 352, 174, 320, 320),
  Cut(n .. "_ef_centre", 520, 424, 508, 330, 8, 8),
  Cut(n .. "_pr_markerin", 488, 424, 0, 0, 12, 12),
  Cut(n .. "_pr_markerout", 504, 424, 0, 0, 12, 12),
  K.Box(n .. "_ef_finish", "grey", 0, 760, 4, 4),
}
-- The items in the catalogue's order (basic_surface.lua): on the sheet a
-- row for each shape and number, a column for each colour and pattern.
local i = 0
for shape = 1, 3 do for colour = 1, 3 do for number = 1, 2 do for pattern = 1, 3 do
  items[#items + 1] = Cut(n .. "_pr_item" .. i, 424 + 28 * (3 * (colour - 1) + pattern - 1),
                          28 * (2 * (shape - 1) + number - 1), 0, 0, 24, 24)
  i = i + 1
end end end end
return {
  surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                   { image = "dials.png", width = 676, height = 744 } }),
  surface_items_animations = {
    { name = n .. "_ef_finish", type = "transparency", animation_name = "RotationalSetFinish",
      animation_duration = 500, one_shot = true, paused = true, { time = 0, x = 0 }, { time = 500, x = 0 } },
  },
}
