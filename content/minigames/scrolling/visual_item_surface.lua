-- The scrolling puzzle's pictures: the river by night, its dark screen-ID
-- swatch at the top-left, the five lanterns (each a layer of its own), the
-- unit the layers are measured in (a screen's width) and the curtain that
-- fades as the run begins ("DoorFadeOut").
if not SampleScrolling then dofile("minigames/scrolling/scrolling_puzzle.lua") end
local K = SampleKit
local S = SampleScrolling
local n = S.Name
local items = {
  K.Box(n .. "_ef_sky", "navy", 0, 0, 1024, 668),
  K.Box(n .. "_ef_river", "blue", 0, 160, 1024, 400),
  K.Box(n .. "_rg_unit", "navy", 0, 0, 1024, 8),
}
for _, l in ipairs(S.Lanterns) do
  items[#items + 1] = K.Box(n .. "_pr_" .. l[1], l[2], l[3], l[4], S.Size, S.Size, { selectable = true })
end
items[#items + 1] = K.Box(n .. "_ef_curtain", "brown", 0, 0, 1024, 668)
items[#items + 1] = K.Box(n .. "_ef_swatch", "dark", 0, 0, 16, 16)
return { surface_items = K.Items(items), surface_items_animations = {
  { name = n .. "_ef_curtain", type = "transparency", animation_name = "DoorFadeOut", animation_duration = 1000,
    one_shot = true, paused = true, { time = 0, x = 1 }, { time = 1000, x = 0 } },
} }
