-- The credits: a dark 480 x 360 panel with a blue screen-ID swatch and six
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
local items = { K.Box("credits_ef_panel", "dark", 0, 0, 480, 360), K.Box("credits_ef_swatch", "blue", 0, 0, 16, 16) }
local texts = {}
for k, s in ipairs(sections) do
  local y = 24 + 55 * (k - 1)
  items[#items + 1] = K.Region("credits_rg_" .. s[2] .. "head", 20, y, 440, 20)
  items[#items + 1] = K.Region("credits_rg_" .. s[3] .. "content", 20, y + 22, 440, 26)
  texts[#texts + 1] = K.Text("txt" .. s[1] .. "Head", "sample@txt@credits_head", 20, y, 440, 20)
  texts[#texts + 1] = K.Text("txt" .. s[1] .. "Content", "sample@txt@credits_names", 20, y + 22, 440, 26)
end
return { content_items = K.Items(items), content_texts = { Items = texts } }
