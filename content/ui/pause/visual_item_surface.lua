-- The pause menu: a dark panel with its dark screen-ID swatch, the four
-- buttons (normal grey, pressed black, hover light; the options button's
-- disabled look red) with their captions, and the region that gives the
-- menu's window rectangle (a release outside it resumes).
local K = SampleKit
local items = {
  K.Region("paused_window_rg_pausewindowdimensions", 312, 184, 400, 400),
  K.Box("paused_window_ef_panel", "dark", 312, 184, 400, 400),
  K.Box("paused_window_ef_swatch", "dark", 312, 184, 16, 16),
}
local texts = {}
for k, name in ipairs({ "options", "rules", "resume", "menu" }) do
  local y, p = 140 + 80 * k, "paused_window_pr_" .. name
  items[#items + 1] = K.Box(p, "grey", 412, y, 200, 60)
  items[#items + 1] = K.Box(p .. "cl", "black", 412, y, 200, 60)
  items[#items + 1] = K.Box(p .. "mo", "light", 412, y, 200, 60)
  texts[#texts + 1] = K.Text("paused_window_txt_" .. name, "sample@pause@" .. name, 412, y, 200, 60)
end
items[#items + 1] = K.Box("paused_window_pr_optionsds", "red", 412, 220, 200, 60)
return { surface_items = K.Items(items), surface_texts = { Items = texts } }
