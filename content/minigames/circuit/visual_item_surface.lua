-- The circuit's pictures: the board, the navy screen-ID swatch, both tile
-- templates, the wire pictures of every piece kind off and lit, the twenty
-- bulbs, both render layers and the dot.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_circuit"
local items = {
  K.Sprite(n .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "navy", 0, 0, 16, 16),
  K.Box(n .. "_pr_tilebackground", "light", 0, 0, 60, 60),
  K.Box(n .. "_pr_tilebackgroundfixed", "white", 0, 0, 60, 60),
}
local wires = {
  { "straight", 0, 25, 60, 10 }, { "corner", 0, 25, 35, 10 }, { "doublegreen", 0, 20, 60, 6 },
  { "doublered", 0, 34, 60, 6 }, { "fillere", 0, 25, 60, 10 }, { "fillerh", 0, 0, 35, 35 }, { "filleri", 25, 0, 10, 60 },
}
for _, r in ipairs(wires) do
  items[#items + 1] = K.Box(n .. "_pr_" .. r[1] .. "off", "dark", r[2], r[3], r[4], r[5])
  items[#items + 1] = K.Box(n .. "_pr_" .. r[1] .. "on", "green", r[2], r[3], r[4], r[5])
end
for i = 1, 5 do
  for _, side in ipairs({ "left", "right" }) do
    local x = side == "left" and 240 or 630
    items[#items + 1] = K.Box(n .. "_pr_" .. side .. "bulb" .. i .. "green", "green", x, 69 * i + 60, 20, 20)
    items[#items + 1] = K.Box(n .. "_pr_" .. side .. "bulb" .. i .. "red", "red", x, 69 * i + 60, 20, 20)
  end
end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Box(n .. "_pr_dot", "yellow", 0, 0, 10, 10)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 } }) }
