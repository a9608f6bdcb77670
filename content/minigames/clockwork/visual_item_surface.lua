-- The clockwork's pictures: the case, the yellow screen-ID swatch, the
-- three empty axles the gears go on (targets round the rings' middles: the
-- large at 512,334, the small at 624,256, the middle one at 408,412) and
-- the three gears; case and gears drawn (tools/sample_art/clockwork.svg).
local K = SampleKit
local n = "mg_clockwork"
return { surface_items = K.Items({
  K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 668),
  K.Sprite(n .. "_ef_case", "clockwork.png", 0, 0, 312, 184, 400, 300),
  K.Box(n .. "_ef_swatch", "yellow", 0, 0, 16, 16),
  K.Box(n .. "_rg_gearplace", "grey", 462, 284, 100, 100),
  K.Box(n .. "_rg_gearplacesmall", "grey", 594, 226, 60, 60),
  K.Box(n .. "_rg_gearplacemiddle", "grey", 372, 376, 72, 72),
  K.Sprite(n .. "_pr_gear", "clockwork.png", 404, 0, 467, 289, 90, 90),
  K.Sprite(n .. "_pr_gearsmall", "clockwork.png", 404, 170, 596, 228, 56, 56),
  K.Sprite(n .. "_pr_gearmiddle", "clockwork.png", 404, 94, 372, 376, 72, 72),
}, { { image = "table.png", width = 1024, height = 768 }, { image = "clockwork.png", width = 496, height = 300 } }) }
