-- The bonus menu of a finished game: a 710 x 574 panel with an orange
-- screen-ID swatch, the three tabs (puzzles, jewel boards, wallpapers) over
-- their backgrounds, eight entry lines over the click region with their done
-- marks, up and down, the wallpaper's preview region (the preview is drawn
-- at its centre) with the two resolution boxes, Install and the
-- screensaver's two buttons, the strategy guide and Close. The menu lists
-- the bonus levels and wallpapers the sample ships ("premium_entries").
local K = SampleKit
local P = "premium_content_"
local items = { K.Box(P .. "ef_panel", "dark", 0, 0, 710, 574),
                K.Box(P .. "ef_swatch", "orange", 0, 0, 16, 16),
                K.Region(P .. "rg_title", 20, 10, 670, 40),
                K.Region(P .. "rg_clickregion", 60, 120, 500, 320),
                K.Region(P .. "rg_previewregion", 150, 120, 400, 276),
                K.Region(P .. "rg_checkbox1", 60, 466, 24, 24),
                K.Region(P .. "rg_checkbox1text", 90, 460, 140, 36),
                K.Region(P .. "rg_checkbox2", 240, 466, 24, 24),
                K.Region(P .. "rg_checkbox2text", 270, 460, 160, 36),
                K.Region(P .. "rg_strategyguide", 20, 520, 200, 40) }
local texts = { K.Text(P .. "txt_heading", "premium_content@dlc@heading", 20, 10, 670, 40),
                K.Text(P .. "txt_checkbox1", "premium_content@dlc@low_resolution", 90, 460, 140, 36),
                K.Text(P .. "txt_checkbox2", "premium_content@dlc@high_resolution", 270, 460, 160, 36),
                K.Text(P .. "txt_strategy_guide", "premium_content@dlc@strategy_guide", 20, 520, 200, 40) }
-- A button's three faces: normal grey, pressed dark, hover light; the
-- paging buttons have a black disabled face.
local function Button(name, x, y, w, h, disabled)
  items[#items + 1] = K.Box(P .. "pr_" .. name, "grey", x, y, w, h)
  items[#items + 1] = K.Box(P .. "pr_" .. name .. "cl", "dark", x, y, w, h)
  items[#items + 1] = K.Box(P .. "pr_" .. name .. "mo", "light", x, y, w, h)
  if disabled then items[#items + 1] = K.Box(P .. "pr_" .. name .. "ds", "black", x, y, w, h) end
end
for k, tab in ipairs({ "puzzles", "jewelboards", "wallpapers" }) do
  local x = 20 + 220 * (k - 1)
  Button(tab .. "button", x, 60, 200, 40)
  texts[#texts + 1] = K.Text(P .. "txt_" .. tab, "premium_content@dlc@" .. tab, x, 60, 200, 40)
  items[#items + 1] = K.Box(P .. "pr_tab" .. k .. "background", ({ "navy", "teal", "brown" })[k], 20, 110, 580, 340)
end
Button("upbutton", 620, 120, 50, 50, true)
Button("downbutton", 620, 390, 50, 50, true)
Button("installbutton", 460, 460, 200, 40)
texts[#texts + 1] = K.Text(P .. "txt_install", "premium_content@dlc@install", 460, 460, 200, 40)
Button("screensaverbutton", 230, 520, 160, 40)
texts[#texts + 1] = K.Text(P .. "txt_screensaver", "premium_content@dlc@screensaver", 230, 520, 160, 40)
Button("setscreensaverbutton", 395, 520, 160, 40)
texts[#texts + 1] = K.Text(P .. "txt_setscreensaver", "premium_content@dlc@set_screensaver", 395, 520, 160, 40)
Button("close", 560, 520, 130, 40)
texts[#texts + 1] = K.Text(P .. "txt_close", "premium_content@dlc@close", 560, 520, 130, 40)
items[#items + 1] = K.Box(P .. "pr_strategyguideframe", "grey", 20, 520, 200, 40)
for i = 0, 7 do
  local y = 120 + 40 * i
  items[#items + 1] = K.Region(P .. "rg_line" .. i, 60, y, 500, 36)
  items[#items + 1] = K.Box(P .. "pr_check" .. i, "green", 570, y + 3, 30, 30)
  texts[#texts + 1] = K.Text(P .. "txt_line" .. i, "", 60, y, 500, 36)
  texts[#texts + 1] = K.Text(P .. "txt_line" .. i .. "_mo", "", 60, y, 500, 36, { 1, 1, 0, 1 })
  texts[#texts + 1] = K.Text(P .. "txt_line" .. i .. "_ds", "", 60, y, 500, 36, { 0.5, 0.5, 0.5, 1 })
end
return { content_items = K.Items(items), content_texts = { Items = texts },
         premium_entries = { puzzles = { "mg_differences_1_premium", "mg_tangram_01_premium" },
                             jewelboards = { "jb_1_premium" },
                             wallpapers = { "curio_shop", "secret" } } }
