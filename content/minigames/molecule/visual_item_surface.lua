-- The molecule's pictures: the lab bench, the red screen-ID swatch, the
-- tray whose wall blocks show where the board has no cell, two rows of
-- five 60-pixel cells from (212, 300), the cell template, the shadow
-- layer's anchor, the walls' shadows for every set of walled sides, the
-- two atoms (oxygen, hydrogen), the arrows, the selection marker and the
-- card of the molecule to build (drawn: tools/sample_art/molecule.svg).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_molecule"
local items = { K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "red", 0, 0, 16, 16),
                K.Sprite(n .. "_ef_tray", "molecule.png", 0, 76, 198, 286, 328, 148),
                K.Sprite(n .. "_ef_goal", "molecule.png", 264, 0, 576, 324, 132, 72),
                K.Sprite(n .. "_pr_policko", "molecule.png", 0, 0, 0, 700, 60, 60) }
for r = 1, 2 do
  for c = 1, 5 do items[#items + 1] = K.Sprite(n .. "_pr_blr" .. r .. "s" .. c, "molecule.png", 0, 0, 152 + 60 * c, 240 + 60 * r, 60, 60) end
end
items[#items + 1] = K.Box(n .. "_ef_overshade", "grey", 0, 760, 4, 4)
-- The shadows' masks add up the walled sides: top 4, left 16, right 32,
-- bottom 128; the sheet keeps them in this order, eight to a row.
local masks = { 4, 16, 20, 32, 36, 48, 52, 128, 132, 144, 148, 160, 164, 176, 180 }
for k, mask in ipairs(masks) do
  local column = (k - 1) % 8
  local row = (k - 1 - column) / 8
  items[#items + 1] = K.Sprite(n .. "_ef_sh" .. mask, "molecule.png", 60 * column, 228 + 60 * row, 0, 0, 60, 60)
end
items[#items + 1] = K.Sprite(n .. "_pr_assemble0", "molecule.png", 64, 0, 600, 600, 40, 40)
items[#items + 1] = K.Sprite(n .. "_pr_assemble1", "molecule.png", 108, 0, 700, 600, 40, 40)
local arrows = { { 152, 0 }, { 176, 0 }, { 152, 24 }, { 176, 24 } }
for a = 0, 3 do items[#items + 1] = K.Sprite(n .. "_ef_arrow" .. a, "molecule.png", arrows[a + 1][1], arrows[a + 1][2], 800, 600, 20, 20) end
items[#items + 1] = K.Sprite(n .. "_ef_preselect", "molecule.png", 200, 0, 900, 600, 60, 60)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "molecule.png", width = 512, height = 348 } }) }
