-- The credits: a 480 x 360 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_credits.svg) with a blue screen-ID swatch and six
-- sections, each a heading over a block of names, every text in a region of
-- its own (the code fits each text into its region). The names are the
-- game's own, misspellings included. Centred, the panel stands at (272,204).
local K = SampleKit
local sections = {
  { "Main", "main", "main" },
  { "Engieneering", "engienneering", "engieneering" },
  { "ArtTeam", "artteam", "artteam" },
  { "Thanks", "thanks", "thanks" },
  { "Music", "music", "music" },
  { "Images", "images", "images" },
}
local items = { K.Sprite("credits_ef_panel", "panel.png", 0, 0, 0, 0, 480, 360), K.Box("credits_ef_swatch", "blue", 0, 0, 16, 16) }
local texts = {}
for k, s in ipairs(sections) do
  local y = 24 + 55 * (k - 1)
  items[#items + 1] = K.Region("credits_rg_" .. s[2] .. "head", 20, y, 440, 20)
  items[#items + 1] = K.Region("credits_rg_" .. s[3] .. "content", 20, y + 22, 440, 26)
  texts[#texts + 1] = K.Text("txt" .. s[1] .. "Head", "sample@txt@credits_head", 20, y, 440, 20)
  texts[#texts + 1] = K.Text("txt" .. s[1] .. "Content", "sample@txt@credits_names", 20, y + 22, 440, 26)
end
return { content_items = K.Items(items, { { image = "panel.png", width = 480, height = 360 } }), content_texts = { Items = texts } }
