-- The options: a 500 x 400 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_options.svg) with a yellow screen-ID swatch, three
-- check-box regions (24 x 24) with their captions, three slider regions
-- (240 x 24) with theirs, the Credits button and the version line. The code
-- places the boxes and sliders over the regions and fits every text into
-- its region. Centred, the panel stands at (262,184): full screen at
-- (314,256), mute (314,306), system pointer (314,356), music slider x
-- 462-702, Credits (674,548). Credits stands clear of the rim's rivet in
-- the corner (478,378) and below the voice slider's knob.
local K = SampleKit
local items = { K.Sprite("options_ef_panel", "panel.png", 0, 0, 0, 0, 500, 400), K.Box("options_ef_swatch", "yellow", 0, 0, 16, 16) }
local texts = {}
-- Each control: its region's name part, caption set, label, and where the
-- control and its caption stand.
local controls = {
  { "fullscreencheck", "fullscreentext", "options_full", "sample@txt@options_full", 40, 60, 24, 80, 300 },
  { "mutesoundscheck", "mutesoundstext", "options_mute", "sample@txt@options_mute", 40, 110, 24, 80, 300 },
  { "windowscursorcheck", "windowscursortext", "options_wincursor", "sample@txt@options_cursor", 40, 160, 24, 80, 300 },
  { "soundeffectsslider", "soundeffectstext", "options_sfx", "sample@txt@options_sfx", 200, 220, 240, 40, 150 },
  { "musicvolumeslider", "musicvolumetext", "options_music", "sample@txt@options_music", 200, 270, 240, 40, 150 },
  { "voicevolumeslider", "voicevolumetext", "options_voice", "sample@txt@options_voice", 200, 320, 240, 40, 150 },
}
for _, c in ipairs(controls) do
  items[#items + 1] = K.Region("options_rg_" .. c[1], c[5], c[6], c[7], 24)
  items[#items + 1] = K.Region("options_rg_" .. c[2], c[8], c[6], c[9], 24)
  texts[#texts + 1] = K.Text(c[3], c[4], c[8], c[6], c[9], 24)
end
for _, look in ipairs({ { "na", 0 }, { "down", 44 }, { "mo", 88 } }) do
  items[#items + 1] = K.Sprite("options_pr_buttoncredits" .. look[1], "panel.png", 504, look[2], 362, 344, 100, 40)
end
items[#items + 1] = K.Region("options_rg_versionregion", 20, 360, 200, 24)
texts[#texts + 1] = K.Text("txtcredits", "sample@txt@credits", 362, 344, 100, 40)
texts[#texts + 1] = K.Text("txtVersionInfo", "", 20, 360, 200, 24)
return { content_items = K.Items(items, { { image = "panel.png", width = 608, height = 400 } }), content_texts = { Items = texts } }
