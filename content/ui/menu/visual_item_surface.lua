-- The main menu: a navy background with its cyan screen-ID swatch, the five
-- menu buttons (normal grey, pressed dark, hover light) with their captions,
-- premium ("Extras", locked until it is unlocked) and the logo ("Website",
-- the publisher's web address) below with their captions, the player's name (the profiles button) above, the
-- covers and the version text that stay hidden, the cheat region and the
-- pink marker of developer mode.
local K = SampleKit
local items = {
  K.Box("ui_menu_ef_background", "navy", 0, 0, 1024, 768),
  { name = "ui_menu_ef_clouds", image = { image = "clouds.png", x = 0, y = 80 } },
  K.Box("ui_menu_ef_swatch", "cyan", 0, 0, 16, 16),
}
local texts = {}
local function Button(prefix, pressed, x, y, w, h)
  items[#items + 1] = K.Box(prefix .. "na", "grey", x, y, w, h)
  items[#items + 1] = K.Box(prefix .. pressed, "dark", x, y, w, h)
  items[#items + 1] = K.Box(prefix .. "mo", "light", x, y, w, h)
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
  surface_items = K.Items(items, { { image = "clouds.png", width = 256, height = 64 } }),
  surface_texts = { Items = texts },
}
