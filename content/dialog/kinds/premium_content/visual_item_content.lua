-- The bonus menu of a finished game: a 710 x 574 board with an orange
-- screen-ID swatch, the three tabs (puzzles, jewel boards, wallpapers) over
-- their pages, eight entry lines over the click region with their done
-- marks, up and down, the wallpaper's preview region (the preview is drawn
-- at its centre) with the two resolution boxes, Install and the
-- screensaver's two buttons, the strategy guide and Close, the menu's one
-- Close (the frame shows none), and the line under the preview that says
-- what Install did. All drawn on menu.png (tools/sample_art/premium_menu.svg):
-- a dark wooden board in a brass rim, baize and leather pages, wooden
-- plaques with a brass rim (normal, pressed, lit; the arrows grey when they
-- cannot page), gilt ticks. The menu lists the bonus levels and wallpapers
-- the sample ships ("premium_entries").
local K = SampleKit
local P = "premium_content_"
local M = "menu.png"
local items = { K.Sprite(P .. "ef_panel", M, 0, 0, 0, 0, 710, 574),
                K.Box(P .. "ef_swatch", "orange", 0, 0, 16, 16),
                K.Region(P .. "rg_title", 20, 10, 670, 40),
                K.Region(P .. "rg_clickregion", 60, 120, 500, 320),
                K.Region(P .. "rg_previewregion", 150, 120, 400, 276),
                K.Region(P .. "rg_checkbox1", 60, 466, 24, 24),
                K.Region(P .. "rg_checkbox1text", 90, 460, 140, 36),
                K.Region(P .. "rg_checkbox2", 240, 466, 24, 24),
                K.Region(P .. "rg_checkbox2text", 270, 460, 160, 36),
                K.Region(P .. "rg_strategyguide", 20, 520, 200, 40) }
local ink = { 0.24, 0.14, 0.08, 1 }
local texts = { K.Text(P .. "txt_heading", "premium_content@dlc@heading", 20, 10, 670, 40, ink),
                K.Text(P .. "txt_checkbox1", "premium_content@dlc@low_resolution", 90, 460, 140, 36),
                K.Text(P .. "txt_checkbox2", "premium_content@dlc@high_resolution", 270, 460, 160, 36),
                K.Text(P .. "txt_strategy_guide", "premium_content@dlc@strategy_guide", 20, 520, 200, 40) }
-- A button's three faces, cut side by side from the sheet at (sx, sy):
-- normal, pressed and lit; the paging buttons have a fourth, disabled.
local function Button(name, sx, sy, x, y, w, h, disabled)
  local step = w + 4
  items[#items + 1] = K.Sprite(P .. "pr_" .. name, M, sx, sy, x, y, w, h)
  items[#items + 1] = K.Sprite(P .. "pr_" .. name .. "cl", M, sx + step, sy, x, y, w, h)
  items[#items + 1] = K.Sprite(P .. "pr_" .. name .. "mo", M, sx + 2 * step, sy, x, y, w, h)
  if disabled then items[#items + 1] = K.Sprite(P .. "pr_" .. name .. "ds", M, sx + 3 * step, sy, x, y, w, h) end
end
for k, tab in ipairs({ "puzzles", "jewelboards", "wallpapers" }) do
  local x = 20 + 220 * (k - 1)
  Button(tab .. "button", 0, 578, x, 60, 200, 40)
  texts[#texts + 1] = K.Text(P .. "txt_" .. tab, "premium_content@dlc@" .. tab, x, 60, 200, 40)
  items[#items + 1] = K.Sprite(P .. "pr_tab" .. k .. "background", M, 714, 344 * (k - 1), 20, 110, 580, 340)
end
Button("upbutton", 0, 710, 620, 120, 50, 50, true)
Button("downbutton", 216, 710, 620, 390, 50, 50, true)
Button("installbutton", 0, 578, 460, 460, 200, 40)
texts[#texts + 1] = K.Text(P .. "txt_install", "premium_content@dlc@install", 460, 460, 200, 40)
-- The screensaver's two buttons are narrower than the others: their words
-- are a size smaller, so "Use as screensaver" clears the plaque's rim.
Button("screensaverbutton", 0, 622, 230, 520, 160, 40)
texts[#texts + 1] = K.Text(P .. "txt_screensaver", "premium_content@dlc@screensaver", 230, 520, 160, 40, nil, 16)
Button("setscreensaverbutton", 0, 622, 395, 520, 160, 40)
texts[#texts + 1] = K.Text(P .. "txt_setscreensaver", "premium_content@dlc@set_screensaver", 395, 520, 160, 40,
                           nil, 16)
Button("close", 0, 666, 560, 520, 130, 40)
texts[#texts + 1] = K.Text(P .. "txt_close", "premium_content@dlc@close", 560, 520, 130, 40)
items[#items + 1] = K.Sprite(P .. "pr_strategyguideframe", M, 0, 764, 20, 520, 200, 40)
for i = 0, 7 do
  local y = 120 + 40 * i
  items[#items + 1] = K.Region(P .. "rg_line" .. i, 60, y, 500, 36)
  items[#items + 1] = K.Sprite(P .. "pr_check" .. i, M, 432, 710, 570, y + 3, 30, 30)
  texts[#texts + 1] = K.Text(P .. "txt_line" .. i, "", 60, y, 500, 36)
  texts[#texts + 1] = K.Text(P .. "txt_line" .. i .. "_mo", "", 60, y, 500, 36, { 1, 1, 0, 1 })
  texts[#texts + 1] = K.Text(P .. "txt_line" .. i .. "_ds", "", 60, y, 500, 36, { 0.5, 0.5, 0.5, 1 })
end
-- What Install did, under the preview and inside the page's tooled border
-- (the menu writes it).
texts[#texts + 1] = K.Text(P .. "txt_installnote", "", 40, 392, 540, 44)
return { content_items = K.Items(items, { { image = M, width = 1300, height = 1032 } }), content_texts = { Items = texts },
         premium_entries = { puzzles = { "mg_differences_1_premium", "mg_tangram_01_premium" },
                             jewelboards = { "jb_1_premium" },
                             wallpapers = { "curio_shop", "secret" } } }
