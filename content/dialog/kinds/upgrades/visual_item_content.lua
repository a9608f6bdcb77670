-- The shop of jewel-board bonuses: a panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_upgrades.svg) with a teal screen-ID swatch whose
-- size is the region "upgrades_rg_dimensions" (600 x 400), and four columns
-- of 136 pixels, 144 apart and clear of the frame over the panel's edges,
-- one a bonus: its picture (56 x 56, the HUD's drawn bonus: hammer, bomb,
-- shuffle, clock) with the owned count beside it, title, description, price
-- and purchase button (a wooden plaque: normal, pressed, lit; grey while the
-- jewels do not pay for it). The code fits every text. Centred, the panel
-- stands at (212,184): Bonus1's purchase at (296,504).
local K = SampleKit
local items = { K.Sprite("upgrades_ef_panel", "panel.png", 0, 0, 0, 0, 600, 400), K.Box("upgrades_ef_swatch", "teal", 0, 0, 16, 16),
                K.Region("upgrades_rg_dimensions", 0, 0, 600, 400) }
local texts = {}
for n = 1, 4 do
  local x = 16 + 144 * (n - 1)
  local p = "upgrades_pr_bonus" .. n .. "purchase"
  items[#items + 1] = K.Sprite("upgrades_pr_jbbonus" .. n, "bonus" .. n .. ".png", 0, 0, x + 40, 40, 56, 56)
  items[#items + 1] = K.Region("upgrades_rg_hand" .. n, x + 96, 40, 40, 24)
  items[#items + 1] = K.Region("upgrades_rg_titleregion" .. n, x, 110, 136, 30)
  items[#items + 1] = K.Region("upgrades_rg_textregion" .. n, x, 150, 136, 70)
  items[#items + 1] = K.Region("upgrades_rg_podkladek" .. n, x, 230, 136, 30)
  items[#items + 1] = K.Sprite(p, "panel.png", 604, 0, x + 18, 300, 100, 40)
  items[#items + 1] = K.Sprite(p .. "clicked", "panel.png", 604, 44, x + 18, 300, 100, 40)
  items[#items + 1] = K.Sprite(p .. "mo", "panel.png", 604, 88, x + 18, 300, 100, 40)
  items[#items + 1] = K.Sprite(p .. "disabled", "panel.png", 604, 132, x + 18, 300, 100, 40)
  texts[#texts + 1] = K.Text("upgrades_upgrade" .. n .. "_title", "sample@txt@upgrade" .. n .. "_title", x, 110, 136, 30)
  texts[#texts + 1] = K.Text("upgrades_upgrade" .. n .. "_description", "sample@txt@upgrade" .. n .. "_description",
                             x, 150, 136, 70)
  texts[#texts + 1] = K.Text("upgrades_upgrade" .. n .. "_cost", "sample@txt@upgrade" .. n .. "_cost", x, 230, 136, 30)
  texts[#texts + 1] = K.Text("txtbonus" .. n .. "purchase", "sample@txt@buy", x + 18, 300, 100, 40)
  texts[#texts + 1] = K.Text("txt_hud_jbbonus" .. n, "", x + 96, 40, 40, 24)
end
items[#items + 1] = K.Region("upgrades_rg_jewels", 20, 350, 200, 30)
-- The count's place: a cut of the board's own dark plate under it.
items[#items + 1] = K.Sprite("upgrades_ef_icozoom", "panel.png", 240, 350, 240, 350, 100, 30)
texts[#texts + 1] = K.Text("txtJewelsTitle", "sample@txt@jewels", 20, 350, 200, 30)
texts[#texts + 1] = K.Text("txtJewels", "", 240, 350, 100, 30)
local textures = { { image = "panel.png", width = 708, height = 400 } }
for n = 1, 4 do textures[#textures + 1] = { image = "bonus" .. n .. ".png", width = 56, height = 56 } end
return { content_items = K.Items(items, textures), content_texts = { Items = texts } }
