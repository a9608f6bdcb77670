-- The symbol cards' pictures: the table, the pink screen-ID swatch, twelve
-- slots on a ring, the cards' backs and face, the 27 symbols (colour,
-- filling, shape), the slot marks, the deck and the two render layers.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local P = "mg_cards"
local colours = { "red", "green", "blue" }
local fillings = { "full", "striped", "open" }
local symbols = { "oval", "wave", "diamond" }
local items = { K.Sprite(P .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668) }
local function add(item) items[#items + 1] = item end
local ring = { { 350, 150 }, { 450, 150 }, { 550, 150 }, { 650, 150 }, { 750, 250 }, { 750, 350 },
               { 650, 450 }, { 550, 450 }, { 450, 450 }, { 350, 450 }, { 250, 350 }, { 250, 250 } }
for i, c in ipairs(ring) do add(K.Box(P .. "_pr_slot" .. i, "dark", c[1] - 32, c[2] - 42, 64, 84)) end
for i = 1, 12 do add(K.Box(P .. "_pr_card" .. i .. "background", "white", 0, 0, 60, 80)) end
-- The cards' common face, used by no visit here: out of sight under the HUD.
add(K.Box(P .. "_pr_cardface", "light", 960, 680, 60, 80))
for _, c in ipairs(colours) do
  for _, f in ipairs(fillings) do
    for _, s in ipairs(symbols) do add(K.Box(P .. "_pr_symbol" .. c .. f .. s, c, 0, 0, 20, 10)) end
  end
end
add(K.Box(P .. "_ef_locked", "grey", 0, 0, 64, 84))
add(K.Box(P .. "_ef_goldslot", "yellow", 0, 0, 64, 84))
add(K.Box(P .. "_ef_greenslot", "green", 0, 0, 64, 84))
add(K.Region(P .. "_rg_deckposition", 290, 640, 20, 20))
add(K.Region(P .. "_rg_deckregion", 250, 590, 600, 60))
add(K.Box(P .. "_pr_openbox", "brown", 412, 200, 200, 150))
add(K.Box(P .. "_pr_tablet", "teal", 462, 230, 100, 60))
add(K.Region(P .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4))
add(K.Region(P .. "_rg_freepartsrenderlayer", 0, 0, 4, 4))
-- The screen ID over everything.
add(K.Box(P .. "_ef_swatch", "pink", 0, 0, 16, 16))
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 } }) }
