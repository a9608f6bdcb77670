-- The credits: a 480 x 360 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_credits.svg) with a blue screen-ID swatch and six
-- sections, each a brass heading over a line of names, every text in a region
-- of its own (the code fits each text into its region). The set names are the
-- game's own, misspellings included. The sections begin below the frame's
-- header, which covers the panel's top 40 pixels. Centred, the panel stands
-- at (272,204).
local K = SampleKit
local sections = {
  { "Main", "main", "main" },
  { "Engieneering", "engienneering", "engieneering" },
  { "ArtTeam", "artteam", "artteam" },
  { "Thanks", "thanks", "thanks" },
  { "Music", "music", "music" },
  { "Images", "images", "images" },
}
local brass = { 0.9, 0.76, 0.42, 1 }
local items = { K.Sprite("credits_ef_panel", "panel.png", 0, 0, 0, 0, 480, 360), K.Box("credits_ef_swatch", "blue", 0, 0, 16, 16) }
local texts = {}
for k, s in ipairs(sections) do
  local y = 44 + 50 * (k - 1)
  items[#items + 1] = K.Region("credits_rg_" .. s[2] .. "head", 20, y, 440, 20)
  items[#items + 1] = K.Region("credits_rg_" .. s[3] .. "content", 20, y + 21, 440, 24)
  texts[#texts + 1] = K.Text("txt" .. s[1] .. "Head", "sample@txt@credits_" .. s[3] .. "_head", 20, y, 440, 20, brass)
  texts[#texts + 1] = K.Text("txt" .. s[1] .. "Content", "sample@txt@credits_" .. s[3] .. "_names", 20, y + 21, 440, 24)
end
return { content_items = K.Items(items, { { image = "panel.png", width = 480, height = 360 } }), content_texts = { Items = texts } }
