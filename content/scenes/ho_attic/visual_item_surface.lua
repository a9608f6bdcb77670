-- The attic's pictures: the room under the roof, its brown screen-ID swatch
-- at the top-left, the five cubes (shut, and open once their three puzzles
-- are done; a click on a shut one opens it close up), and the three objects
-- of the attic's list. The scene's logical items show and hide them.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local items = {
  K.Box("ho_attic_ef_bg", "dark", 0, 0, 1024, 668),
  K.Box("ho_attic_ef_floor", "brown", 0, 520, 1024, 148),
  K.Box("ho_attic_ef_swatch", "brown", 0, 0, 16, 16),
}
for n = 1, 5 do
  local x, y = SampleAttic.CubeAt(n)
  items[#items + 1] = K.Box("ho_attic_pr_cube" .. n, "navy", x, y, 100, 100)
  items[#items + 1] = K.Box("ho_attic_pr_cube" .. n .. "open", "yellow", x, y, 100, 100)
end
for _, o in ipairs({ { "lantern", "yellow", 150, 180 }, { "globe", "blue", 500, 200 }, { "clock", "white", 850, 170 } }) do
  items[#items + 1] = K.Box("ho_attic_pr_" .. o[1], o[2], o[3], o[4], 64, 64)
end
return { surface_items = K.Items(items) }
