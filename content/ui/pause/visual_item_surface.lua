-- The pause menu, drawn (tools/sample_art/pause.svg): a dark wooden board
-- in a brass rim with its dark screen-ID swatch and its name on the cream
-- plate at its head, the four buttons (wooden
-- plaques: normal, pressed, lit; the options button's disabled look grey)
-- with their captions, and the region that gives the
-- menu's window rectangle (a release outside it resumes).
local K = SampleKit
local items = {
  K.Region("paused_window_rg_pausewindowdimensions", 312, 184, 400, 400),
  K.Sprite("paused_window_ef_panel", "pause.png", 0, 0, 312, 184, 400, 400),
  K.Box("paused_window_ef_swatch", "dark", 312, 184, 16, 16),
}
-- The cream plate at the board's head carries the menu's name in dark ink.
local texts = { K.Text("paused_window_txt_title", "sample@pause@title", 432, 198, 160, 18,
                       { 0.24, 0.14, 0.08, 1 }, 14) }
for k, name in ipairs({ "options", "rules", "resume", "menu" }) do
  local y, p = 140 + 80 * k, "paused_window_pr_" .. name
  items[#items + 1] = K.Sprite(p, "pause.png", 404, 0, 412, y, 200, 60)
  items[#items + 1] = K.Sprite(p .. "cl", "pause.png", 404, 64, 412, y, 200, 60)
  items[#items + 1] = K.Sprite(p .. "mo", "pause.png", 404, 128, 412, y, 200, 60)
  texts[#texts + 1] = K.Text("paused_window_txt_" .. name, "sample@pause@" .. name, 412, y, 200, 60)
end
items[#items + 1] = K.Sprite("paused_window_pr_optionsds", "pause.png", 404, 192, 412, 220, 200, 60)
return { surface_items = K.Items(items, { { image = "pause.png", width = 640, height = 400 } }),
         surface_texts = { Items = texts } }
