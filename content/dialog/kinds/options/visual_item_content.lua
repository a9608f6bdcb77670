-- The options: a dark 500 x 400 panel with a yellow screen-ID swatch, three
-- check-box regions (24 x 24) with their captions, three slider regions
-- (240 x 24) with theirs, the Credits button and the version line. The code
-- places the boxes and sliders over the regions and fits every text into
-- its region. Centred, the panel stands at (262,184): full screen at
-- (314,256), mute (314,306), system pointer (314,356), music slider x
-- 462-702, Credits (692,544).
local K = SampleKit
local items = { K.Box("options_ef_panel", "dark", 0, 0, 500, 400), K.Box("options_ef_swatch", "yellow", 0, 0, 16, 16) }
local texts = {}
local boxes = {
  { "fullscreen", "options_full", "sample@txt@options_full" },
  { "mutesounds", "options_mute", "sample@txt@options_mute" },
  { "windowscursor", "options_wincursor", "sample@txt@options_cursor" },
}
for k, b in ipairs(boxes) do
  local y = 60 + 50 * (k - 1)
  items[#items + 1] = K.Region("options_rg_" .. b[1] .. "check", 40, y, 24, 24)
  items[#items + 1] = K.Region("options_rg_" .. b[1] .. "text", 80, y, 300, 24)
  texts[#texts + 1] = K.Text(b[2], b[3], 80, y, 300, 24)
end
local sliders = {
  { "soundeffects", "options_sfx", "sample@txt@options_sfx" },
  { "musicvolume", "options_music", "sample@txt@options_music" },
  { "voicevolume", "options_voice", "sample@txt@options_voice" },
}
for k, s in ipairs(sliders) do
  local y = 220 + 50 * (k - 1)
  items[#items + 1] = K.Region("options_rg_" .. s[1] .. "slider", 200, y, 240, 24)
  items[#items + 1] = K.Region("options_rg_" .. s[1] .. "text", 40, y, 150, 24)
  texts[#texts + 1] = K.Text(s[2], s[3], 40, y, 150, 24)
end
for _, look in ipairs({ { "na", "grey" }, { "down", "dark" }, { "mo", "light" } }) do
  items[#items + 1] = K.Box("options_pr_buttoncredits" .. look[1], look[2], 380, 340, 100, 40)
end
items[#items + 1] = K.Region("options_rg_versionregion", 20, 360, 200, 24)
texts[#texts + 1] = K.Text("txtcredits", "sample@txt@credits", 380, 340, 100, 40)
texts[#texts + 1] = K.Text("txtVersionInfo", "", 20, 360, 200, 24)
return { content_items = K.Items(items), content_texts = { Items = texts } }
