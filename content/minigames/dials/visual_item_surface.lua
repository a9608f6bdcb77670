-- The dials' pictures: the wall, the cyan screen-ID swatch, the two ring
-- pictures, the markers' centre and pictures, the 54 item pictures and an
-- unseen holder of the finish.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_dials"
local items = {
  K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "cyan", 0, 0, 16, 16),
  K.Box(n .. "_pr_ring1", "green", 432, 304, 160, 160),
  K.Box(n .. "_pr_ring2", "blue", 352, 224, 320, 320),
  K.Box(n .. "_ef_centre", "dark", 508, 380, 8, 8),
  K.Box(n .. "_pr_markerin", "white", 0, 0, 12, 12),
  K.Box(n .. "_pr_markerout", "white", 0, 0, 12, 12),
  K.Box(n .. "_ef_finish", "grey", 0, 760, 4, 4),
}
local colours = { "red", "yellow", "purple" }
for i = 0, 53 do items[#items + 1] = K.Box(n .. "_pr_item" .. i, colours[i % 3 + 1], 0, 0, 24, 24) end
return {
  surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 } }),
  surface_items_animations = {
    { name = n .. "_ef_finish", type = "transparency", animation_name = "RotationalSetFinish",
      animation_duration = 500, one_shot = true, paused = true, { time = 0, x = 0 }, { time = 500, x = 0 } },
  },
}
