-- The attic's pictures, drawn from tools/sample_art (attic_room.svg,
-- attic_objects.svg): the room under the roof, its brown screen-ID swatch
-- at the top-left, the five cubes (shut, and open once their three puzzles
-- are done; a click on a shut one opens it close up), and the three objects
-- of the attic's list on their shelf, chest and beam. The scene's logical
-- items show and hide them.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local items = {
  { name = "ho_attic_ef_bg", image = { image = "room.png", x = 0, y = 0 } },
  K.Box("ho_attic_ef_swatch", "brown", 0, 0, 16, 16),
}
for n = 1, 5 do
  local x, y = SampleAttic.CubeAt(n)
  items[#items + 1] = K.Sprite("ho_attic_pr_cube" .. n, "objects.png", 100 * (n - 1), 0, x, y, 100, 100)
  items[#items + 1] = K.Sprite("ho_attic_pr_cube" .. n .. "open", "objects.png", 100 * (n - 1), 112, x, y, 100, 100)
end
for i, o in ipairs({ { "lantern", 150, 180 }, { "globe", 500, 200 }, { "clock", 850, 170 } }) do
  items[#items + 1] = K.Sprite("ho_attic_pr_" .. o[1], "objects.png", 64 * (i - 1), 208, o[2], o[3], 64, 64)
end
return { surface_items = K.Items(items, { { image = "room.png", width = 1024, height = 668 },
                                          { image = "objects.png", width = 512, height = 272 } }) }
