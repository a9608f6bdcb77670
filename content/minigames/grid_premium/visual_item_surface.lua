-- The bonus grid puzzle's pictures: the gallery's navy wall
-- (images/wall.png, from tools/sample_art/grid_wall_premium.svg), the cyan
-- screen-ID swatch, two walnut frames (images/frames.png, from
-- grid_frames.svg) round the places of the painting (left) and of its copy
-- (right), each 256 x 192, where the game lays out the tiles; the counter's
-- place, the hollow behind a tile of the copy and the plate that lights
-- under the copy.
local K = SampleKit
local n = "mg_differences_1_premium"
return {
  surface_items = K.Items({
    K.Sprite(n .. "_ef_back", "wall.png", 0, 0, 0, 0, 1024, 668),
    K.Box(n .. "_ef_swatch", "cyan", 0, 0, 16, 16),
    K.Sprite(n .. "_ef_framebase", "frames.png", 292, 0, 112, 224, 288, 224),
    K.Sprite(n .. "_ef_framediff", "frames.png", 292, 0, 624, 224, 288, 224),
    K.Region(n .. "_rg_baseplace", 128, 240, 256, 192),
    K.Region(n .. "_rg_diffplace", 640, 240, 256, 192),
    K.Region(n .. "_rg_counter", 412, 520, 200, 40),
    K.Sprite(n .. "_pr_pushedbackground", "frames.png", 584, 0, 0, 0, 64, 64),
    K.Sprite(n .. "_ef_done", "frames.png", 0, 228, 624, 456, 288, 16),
  }, { { image = "wall.png", width = 1024, height = 668 }, { image = "frames.png", width = 648, height = 244 } }),
  -- Once both differences are found the plate lights under the copy.
  surface_items_animations = {
    { name = n .. "_ef_done", type = "transparency", animation_name = "DiffImageCompleted" .. n,
      animation_duration = 600, one_shot = true, paused = true, { time = 0, x = 0 }, { time = 600, x = 1 } },
  },
  surface_texts = { Items = { K.Text("txtCounter", "", 412, 520, 200, 40) } },
}
