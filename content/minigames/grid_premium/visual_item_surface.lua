-- The bonus grid puzzle's pictures: the wall in navy, the cyan screen-ID
-- swatch, two frames, the places of the painting (left) and of its copy
-- (right), each 256 x 192, where the game lays out the tiles; the counter's
-- place and the dark square behind a pushed tile.
local K = SampleKit
local n = "mg_differences_1_premium"
return {
  surface_items = K.Items({
    K.Box(n .. "_ef_back", "navy", 0, 0, 1024, 668),
    K.Box(n .. "_ef_swatch", "cyan", 0, 0, 16, 16),
    K.Box(n .. "_ef_framebase", "dark", 112, 224, 288, 224),
    K.Box(n .. "_ef_framediff", "dark", 624, 224, 288, 224),
    K.Region(n .. "_rg_baseplace", 128, 240, 256, 192),
    K.Region(n .. "_rg_diffplace", 640, 240, 256, 192),
    K.Region(n .. "_rg_counter", 412, 520, 200, 40),
    K.Box(n .. "_pr_pushedbackground", "black", 0, 0, 64, 64),
    K.Box(n .. "_ef_done", "green", 624, 456, 288, 16),
  }),
  -- Once both differences are found a green bar lights under the copy.
  surface_items_animations = {
    { name = n .. "_ef_done", type = "transparency", animation_name = "DiffImageCompleted" .. n,
      animation_duration = 600, one_shot = true, paused = true, { time = 0, x = 0 }, { time = 600, x = 1 } },
  },
  surface_texts = { Items = { K.Text("txtCounter", "", 412, 520, 200, 40) } },
}
