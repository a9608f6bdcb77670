-- The two pictures side by side: the same desk, window and shelf on both,
-- and at two places an object that differs. Every digit of a difference
-- set's name is part of its number, so no other name here holds one.
-- Difference 1 is a yellow square on side A where side B has a blue one,
-- difference 2 a blue square on side A where side B has a green one; the
-- regions over them catch the clicks (hidden, they still do), the red markers
-- show what was found. The line above the counter says how many to find.
local K = SampleKit
local items = {
  K.Box("spot_ef_sidea", "light", 0, 0, 512, 668),
  K.Box("spot_ef_sideb", "light", 512, 0, 512, 668),
  K.Box("spot_ef_swatch", "purple", 0, 0, 16, 16),
}
-- What both pictures show alike.
for _, side in ipairs({ { "a", 0 }, { "b", 512 } }) do
  local p, x = "spot_ef_" .. side[1], side[2]
  items[#items + 1] = K.Box(p .. "window", "navy", x + 300, 80, 140, 100)
  items[#items + 1] = K.Box(p .. "desk", "brown", x + 60, 520, 400, 40)
  items[#items + 1] = K.Box(p .. "shelf", "dark", x + 40, 120, 180, 12)
end
local function Difference(n, x, y, colourA, colourB)
  local p = "spot_pr_difference" .. n
  items[#items + 1] = K.Region(p .. "aregion", x, y, 80, 80)
  items[#items + 1] = K.Region(p .. "bregion", x + 512, y, 80, 80)
  items[#items + 1] = K.Box(p .. "aobject", colourA, x + 10, y + 10, 60, 60)
  items[#items + 1] = K.Box(p .. "bobject", colourB, x + 522, y + 10, 60, 60)
  items[#items + 1] = K.Box(p .. "atarget", "red", x, y, 80, 80)
  items[#items + 1] = K.Box(p .. "btarget", "red", x + 512, y, 80, 80)
end
Difference(1, 150, 200, "yellow", "blue")
Difference(2, 300, 420, "blue", "green")
return {
  surface_items = K.Items(items),
  surface_texts = { Items = {
    K.Text("txtTotal", "sample@txt@spot_total", 312, 596, 400, 30, { 0, 0, 0, 1 }),
    K.Text("txtStatus", "", 462, 630, 100, 30, { 0, 0, 0, 1 }),
  } },
}
