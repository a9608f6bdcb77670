-- The circuit's pictures: the board, the navy screen-ID swatch, both tile
-- templates, the wire pictures of every piece kind off and lit, the twenty
-- bulbs, the five exits, both render layers and the dot (drawn: tools/sample_art/circuit.svg).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_circuit"
local items = {
  K.Sprite(n .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "navy", 0, 0, 16, 16),
  K.Sprite(n .. "_pr_tilebackground", "circuit.png", 0, 0, 0, 0, 60, 60),
  K.Sprite(n .. "_pr_tilebackgroundfixed", "circuit.png", 64, 0, 0, 0, 60, 60),
}
-- Each wire: its place on the tile, its size and where its picture lies on
-- the sheet (off at y 64 + sy, lit at y 128 + sy). A wire's picture runs
-- along both its arms, as the level's pairs join the tile's sides: the
-- corner from the left edge down, the bent filler from the left edge up.
local wires = {
  { "straight", 0, 25, 60, 10, 0, 0 }, { "corner", 0, 25, 35, 35, 64, 0 }, { "doublegreen", 0, 20, 60, 6, 168, 0 },
  { "doublered", 0, 34, 60, 6, 168, 8 }, { "fillere", 0, 25, 60, 10, 104, 0 }, { "fillerh", 0, 0, 35, 35, 232, 0 },
  { "filleri", 25, 0, 10, 60, 272, 0 },
}
for _, r in ipairs(wires) do
  items[#items + 1] = K.Sprite(n .. "_pr_" .. r[1] .. "off", "circuit.png", r[6], 64 + r[7], r[2], r[3], r[4], r[5])
  items[#items + 1] = K.Sprite(n .. "_pr_" .. r[1] .. "on", "circuit.png", r[6], 128 + r[7], r[2], r[3], r[4], r[5])
end
-- The board, five cells of 69 a side, lies in the middle of the table's
-- panel (electrical_circuit_surface.lua); a bulb beside each row at the
-- left, and at the right the row's exit, a terminal whose bulb lights once
-- the current reaches it.
local left, top = SampleAttic.CircuitBoard.left, SampleAttic.CircuitBoard.top
for i = 1, 5 do
  local y = top + 69 * (i - 1) + 24
  items[#items + 1] = K.Sprite(n .. "_ef_exit" .. i, "circuit.png", 196, 0, left + 345 + 11, y - 2, 24, 24)
  for _, side in ipairs({ "left", "right" }) do
    local x = side == "left" and left - 32 or left + 345 + 13
    items[#items + 1] = K.Sprite(n .. "_pr_" .. side .. "bulb" .. i .. "green", "circuit.png", 128, 0, x, y, 20, 20)
    items[#items + 1] = K.Sprite(n .. "_pr_" .. side .. "bulb" .. i .. "red", "circuit.png", 152, 0, x, y, 20, 20)
  end
end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Sprite(n .. "_pr_dot", "circuit.png", 176, 0, 0, 0, 10, 10)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "circuit.png", width = 320, height = 192 } }) }
