-- The chapter's tally: a 480 x 320 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_tally.svg) with a red screen-ID swatch,
-- the caption at the top, then four lines (the search screens' points, the
-- jewel board's score, the unused hints, the chapter score), each a region
-- holding its title on the left and its counter on the right, and the
-- bonus line at the bottom. The code counts the values up.
local K = SampleKit
local lines = {
  { "searchscreen", "sample@txt@tally_searchscreen" },
  { "jewelboard", "sample@txt@tally_jewelboard" },
  { "unusedhints", "sample@txt@tally_unusedhints" },
  { "chapterscore", "sample@txt@tally_chapterscore" },
}
local items = {
  K.Sprite("chapter_tally_ef_panel", "panel.png", 0, 0, 0, 0, 480, 320),
  K.Box("chapter_tally_ef_swatch", "red", 0, 0, 16, 16),
  K.Region("chapter_tally_rg_caption", 20, 20, 440, 40),
  K.Region("chapter_tally_rg_textline4", 20, 260, 440, 30),
}
local texts = {
  K.Text("chapter_complete", "sample@txt@tally_caption", 20, 20, 440, 40),
  K.Text("bonus", "sample@txt@tally_bonus", 20, 260, 440, 30),
}
for i, l in ipairs(lines) do
  local y = 30 + 45 * i
  items[#items + 1] = K.Region("chapter_tally_rg_" .. l[1], 40, y, 400, 36)
  local title = K.Text(l[1] .. "title", l[2], 40, y, 400, 36)
  title.text.align = 4
  local value = K.Text(l[1] .. "value", "", 40, y, 400, 36)
  value.text.align = 6
  texts[#texts + 1] = title
  texts[#texts + 1] = value
end
return { content_items = K.Items(items, { { image = "panel.png", width = 480, height = 320 } }), content_texts = { Items = texts } }
