-- The strategy guide's buttons over its pages: "Prev" bottom left, "Next"
-- bottom right, "Home" top left (wooden plaques with an arrow or a house:
-- normal, pressed, lit; tools/sample_art/guide_buttons.svg), a yellow
-- screen-ID swatch in the top-right corner and the page counter's region at
-- the bottom centre.
local K = SampleKit
local items = { K.Box("ui_strategy_guide_ef_swatch", "yellow", 1008, 0, 16, 16),
                K.Region("ui_strategy_guide_rg_counterregion", 412, 700, 200, 40) }
for row, b in ipairs({ { "prev", 20, 700 }, { "next", 904, 700 }, { "home", 20, 20 } }) do
  local p, sy = "ui_strategy_guide_pr_button" .. b[1], 54 * (row - 1)
  items[#items + 1] = K.Sprite(p .. "na", "buttons.png", 0, sy, b[2], b[3], 100, 50)
  items[#items + 1] = K.Sprite(p .. "down", "buttons.png", 104, sy, b[2], b[3], 100, 50)
  items[#items + 1] = K.Sprite(p .. "mo", "buttons.png", 208, sy, b[2], b[3], 100, 50)
end
local ink = { 0.24, 0.14, 0.08, 1 }
local texts = { K.Text("txtCounter", "", 412, 700, 200, 40, ink) }
return { surface_items = K.Items(items, { { image = "buttons.png", width = 312, height = 158 } }),
         surface_texts = { Items = texts } }
