-- The symbol cards' pictures: the table, the pink screen-ID swatch, twelve
-- slots on a ring and their beds, the cards' faces, the 27 symbols (colour,
-- filling, shape), the marks over a card (held fast, one or two neighbours
-- matching), the deck, the two render layers and the box with its tablet
-- that the puzzle opens at its end (drawn: tools/sample_art/cards.svg).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local P = "mg_cards"
local S = "cards.png"
local colours = { "red", "green", "blue" }
local fillings = { "full", "striped", "open" }
local symbols = { "oval", "wave", "diamond" }
local items = { K.Sprite(P .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668) }
local function add(item) items[#items + 1] = item end
-- The ring keeps to the cloth's upper part, so that the deck's row fits
-- whole below it.
local ring = { { 350, 140 }, { 450, 140 }, { 550, 140 }, { 650, 140 }, { 750, 235 }, { 750, 325 },
               { 650, 420 }, { 550, 420 }, { 450, 420 }, { 350, 420 }, { 250, 325 }, { 250, 235 } }
-- The game keeps the slots' sets disabled, for their places only: the beds
-- the player sees are pictures of their own, under the cards.
for i, c in ipairs(ring) do add(K.Sprite(P .. "_ef_bed" .. i, S, 64, 0, c[1] - 32, c[2] - 42, 64, 84)) end
for i, c in ipairs(ring) do add(K.Sprite(P .. "_pr_slot" .. i, S, 64, 0, c[1] - 32, c[2] - 42, 64, 84)) end
for i = 1, 12 do add(K.Sprite(P .. "_pr_card" .. i .. "background", S, 0, 0, 0, 0, 60, 80)) end
-- The sheet has a row of symbols per colour and a column per filling and
-- shape; the game centres one to three of them on a card, 24 pixels apart.
for c, colour in ipairs(colours) do
  for f, filling in ipairs(fillings) do
    for s, symbol in ipairs(symbols) do
      add(K.Sprite(P .. "_pr_symbol" .. colour .. filling .. symbol, S, 40 * (3 * (f - 1) + s - 1),
                   88 + 22 * (c - 1), 0, 0, 36, 18))
    end
  end
end
add(K.Sprite(P .. "_ef_locked", S, 132, 0, 0, 0, 64, 84))
add(K.Sprite(P .. "_ef_goldslot", S, 200, 0, 0, 0, 64, 84))
add(K.Sprite(P .. "_ef_greenslot", S, 268, 0, 0, 0, 64, 84))
-- The deck's row lies on the cloth between the ring and the cloth's edge,
-- clear of the HUD's status line and band: twelve cards side by side, 64
-- apart (symbol_cards_surface.lua), so that each shows whole before it is
-- picked; its first card centred on (160, 520).
add(K.Region(P .. "_rg_deckposition", 150, 510, 20, 20))
add(K.Region(P .. "_rg_deckregion", 124, 474, 776, 92))
add(K.Sprite(P .. "_pr_openbox", S, 0, 154, 412, 200, 200, 150))
add(K.Sprite(P .. "_pr_tablet", S, 204, 154, 462, 230, 100, 60))
add(K.Region(P .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4))
add(K.Region(P .. "_rg_freepartsrenderlayer", 0, 0, 4, 4))
-- The screen ID over everything.
add(K.Box(P .. "_ef_swatch", "pink", 0, 0, 16, 16))
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "cards.png", width = 360, height = 304 } }) }
