-- The scrolling puzzle's pictures: the unit the layers are measured in (half
-- a lantern's loop, under everything), the river by night
-- (tools/sample_art/scrolling_river.svg), its dark screen-ID swatch at the
-- top-left, the five paper lanterns (scrolling_lanterns.svg; each a layer
-- of its own) and the red velvet curtain that fades as the run begins
-- ("DoorFadeOut"; scrolling_curtain.svg). Above the lanterns' rows, under
-- the curtain, the count of the lanterns found (the scene script writes it).
if not SampleScrolling then dofile("minigames/scrolling/scrolling_puzzle.lua") end
local K = SampleKit
local S = SampleScrolling
local n = S.Name
local items = {
  K.Box(n .. "_rg_unit", "navy", 0, 0, S.Unit, 8),
  { name = n .. "_ef_river", image = { image = "river.png", x = 0, y = 0 } },
}
for i, l in ipairs(S.Lanterns) do
  items[#items + 1] = K.Sprite(n .. "_pr_" .. l[1], "lanterns.png", S.Size * (i - 1), 0, S.Home, l[4], S.Size, S.Size,
                               { selectable = true })
end
items[#items + 1] = { name = n .. "_ef_curtain", image = { image = "curtain.png", x = 0, y = 0 } }
items[#items + 1] = K.Box(n .. "_ef_swatch", "dark", 0, 0, 16, 16)
return { surface_items = K.Items(items, { { image = "river.png", width = 1024, height = 668 },
                                          { image = "lanterns.png", width = 280, height = 56 },
                                          { image = "curtain.png", width = 1024, height = 668 } }),
         surface_texts = { Items = { K.Text(n .. "_txt_count", "sample@scrolling@count", 362, 76, 300, 32) } },
         surface_items_animations = {
  { name = n .. "_ef_curtain", type = "transparency", animation_name = "DoorFadeOut", animation_duration = 1000,
    one_shot = true, paused = true, { time = 0, x = 1 }, { time = 1000, x = 0 } },
} }
