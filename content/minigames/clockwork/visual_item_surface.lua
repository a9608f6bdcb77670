-- The clockwork's pictures: the case, the yellow screen-ID swatch, the
-- empty axle the gear goes on (a 100-pixel target at 462,284) and the gear;
-- case and gear drawn (tools/sample_art/clockwork.svg).
local K = SampleKit
local n = "mg_clockwork"
return { surface_items = K.Items({
  K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 668),
  K.Sprite(n .. "_ef_case", "clockwork.png", 0, 0, 312, 184, 400, 300),
  K.Box(n .. "_ef_swatch", "yellow", 0, 0, 16, 16),
  K.Box(n .. "_rg_gearplace", "grey", 462, 284, 100, 100),
  K.Sprite(n .. "_pr_gear", "clockwork.png", 404, 0, 482, 304, 60, 60),
}, { { image = "table.png", width = 1024, height = 768 }, { image = "clockwork.png", width = 464, height = 300 } }) }
