-- The main menu: a navy background with the drifting clouds, over them the
-- drawn title picture (tools/sample_art/title.svg: the study by night, its
-- window panes clear so the sky and clouds show through) and the game's
-- name in DejaVu Serif; the cyan screen-ID swatch; the five menu buttons
-- (wooden plaques from buttons.png: normal, pressed dark, hover lit) with
-- their captions,
-- premium ("Extras", locked until it is unlocked) and the logo ("Website",
-- the publisher's web address) below with their captions, the player's name (the profiles button) above, the
-- covers and the version text that stay hidden, the cheat region and the
-- pink marker of developer mode.
local K = SampleKit
local items = {
  K.Box("ui_menu_ef_background", "navy", 0, 0, 1024, 768),
  { name = "ui_menu_ef_clouds", image = { image = "clouds.png", x = 0, y = 80 } },
  { name = "ui_menu_ef_picture", image = { image = "title.png", x = 0, y = 0 } },
  K.Box("ui_menu_ef_swatch", "cyan", 0, 0, 16, 16),
}
local cream = { 0.96, 0.91, 0.77, 1 }
local texts = {
  { name = "ui_menu_txt_title", text = { text = "sample@menu@title", x = 262, y = 40, width = 500, height = 84,
    align = 5, color = cream, font = "fonts/serif.mvec", font_size = 64 } },
}
-- Plaques of the two sizes the menu uses: large (200 x 56) and small
-- (120 x 48), cells of buttons.png.
local FACES = { [200] = { na = { 0, 0 }, pressed = { 256, 0 }, mo = { 0, 64 } },
                [120] = { na = { 0, 128 }, pressed = { 128, 128 }, mo = { 256, 128 } } }
local function Button(prefix, pressed, x, y, w, h)
  local f = FACES[w]
  items[#items + 1] = K.Sprite(prefix .. "na", "buttons.png", f.na[1], f.na[2], x, y, w, h)
  items[#items + 1] = K.Sprite(prefix .. pressed, "buttons.png", f.pressed[1], f.pressed[2], x, y, w, h)
  items[#items + 1] = K.Sprite(prefix .. "mo", "buttons.png", f.mo[1], f.mo[2], x, y, w, h)
end
for k, name in ipairs({ "play", "options", "rules", "scores", "quit" }) do
  local y = 168 + 72 * k
  Button("ui_menu_pr_button" .. name, "cl", 412, y, 200, 56)
  texts[#texts + 1] = K.Text("ui_menu_txt_" .. name, "sample@menu@" .. name, 412, y, 200, 56)
end
Button("ui_menu_pr_buttoncontent", "cl", 40, 690, 120, 48)
texts[#texts + 1] = K.Text("ui_menu_txt_extras", "sample@menu@extras", 40, 690, 120, 48)
Button("ui_menu_pr_logo", "down", 864, 690, 120, 48)
texts[#texts + 1] = K.Text("ui_menu_txt_website", "sample@menu@website", 864, 690, 120, 48)
items[#items + 1] = K.Box("ui_menu_pr_premiumblock", "red", 40, 690, 120, 48)
items[#items + 1] = K.Box("ui_menu_pr_premiumbuttoncover", "black", 40, 690, 120, 48)
items[#items + 1] = K.Box("ui_menu_pr_logonoclick", "black", 864, 690, 120, 48)
items[#items + 1] = K.Region("ui_menu_rg_cheatregion", 1000, 744, 24, 24)
items[#items + 1] = K.Box("ui_menu_pr_cheatertext", "pink", 1004, 4, 16, 16)
items[#items + 1] = K.Region("ui_menu_rg_profilestextregion", 312, 180, 400, 40)
texts[#texts + 1] = K.Text("txtProfiles", "menu@btn@profiles", 312, 180, 400, 40)
texts[#texts + 1] = K.Text("txtVersionInfo", "sample@menu@version", 412, 740, 200, 20)
return {
  surface_items = K.Items(items, { { image = "clouds.png", width = 256, height = 64 },
                                   { image = "title.png", width = 1024, height = 768 },
                                   { image = "buttons.png", width = 512, height = 192 } }),
  surface_texts = { Items = texts },
}
