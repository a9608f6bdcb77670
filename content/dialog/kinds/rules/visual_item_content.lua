-- The rules: a 480 x 400 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_rules.svg) with a brown screen-ID swatch, the
-- regions of the title, the page picture, its text and the page counter,
-- and Prev and Next (wooden plaques: normal, pressed, lit) with their captions.
-- The title sits below the border's header, which covers the panel's top
-- 41 pixels. The code writes the title, text and counter and draws the page
-- picture centred on its region. Centred, the panel stands at (272,184): picture
-- centred on (512,298), Prev (372,544), Next (652,544).
local K = SampleKit
local items = { K.Sprite("rules_ef_panel", "panel.png", 0, 0, 0, 0, 480, 400), K.Box("rules_ef_swatch", "brown", 0, 0, 16, 16),
                K.Region("rules_rg_titlearea", 20, 44, 440, 24), K.Region("rules_rg_imagearea", 20, 64, 440, 100),
                K.Region("rules_rg_textarea", 20, 176, 440, 100), K.Region("rules_rg_counterarea", 190, 290, 100, 30) }
for _, b in ipairs({ { "prev", 40 }, { "next", 320 } }) do
  for _, look in ipairs({ { "na", 0 }, { "down", 44 }, { "mo", 88 } }) do
    items[#items + 1] = K.Sprite("rules_pr_button" .. b[1] .. look[1], "panel.png", 484, look[2], b[2], 340, 120, 40)
  end
end
return { content_items = K.Items(items, { { image = "panel.png", width = 608, height = 400 } }), content_texts = { Items = {
  K.Text("txtTitle", "", 20, 44, 440, 24),
  K.Text("txtimageareatext", "", 20, 176, 440, 100),
  K.Text("txtcounter", "", 190, 290, 100, 30),
  K.Text("txtPrev", "sample@txt@prev", 40, 340, 120, 40),
  K.Text("txtNext", "sample@txt@next", 320, 340, 120, 40),
} } }
