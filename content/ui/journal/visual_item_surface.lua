-- The journal's book, drawn (tools/sample_art/journal.svg): edith's leather
-- binding around two cream pages, cut into the four backgrounds the journal
-- exchanges; the page regions the articles are laid out in, the four
-- navigation tabs (normal, pressed, hover) and the red screen-ID swatch. Two
-- unseen holders carry the page-turn timelines.
local K = SampleKit
local function Cut(name, sx, sy, x, y, w, h) return K.Sprite(name, "book.png", sx, sy, x, y, w, h) end

local items = {
  Cut("ui_journal_pr_exchangablebgtopedith", 0, 0, 0, 0, 1024, 90),
  Cut("ui_journal_pr_exchangablebgbottomedith", 0, 610, 0, 610, 1024, 158),
  Cut("ui_journal_pr_exchangablebgleftedith", 0, 90, 0, 90, 512, 520),
  Cut("ui_journal_pr_exchangablebgrightedith", 512, 90, 512, 90, 512, 520),
  K.Region("ui_journal_rg_leftpageregion", 112, 100, 380, 500),
  K.Region("ui_journal_rg_rightpageregion", 532, 100, 380, 500),
  K.Box("ui_journal_ef_pagefx", "grey", 0, 0, 8, 8),
  K.Box("ui_journal_ef_turn", "grey", 0, 0, 8, 8),
}
for i, b in ipairs({ { "left", 112, 620 }, { "right", 832, 620 }, { "close", 900, 40 }, { "index", 800, 40 } }) do
  local name = "ui_journal_pr_navigation" .. b[1]
  local sx = 252 * (i - 1)
  items[#items + 1] = Cut(name, sx, 772, b[2], b[3], 80, 50)
  items[#items + 1] = Cut(name .. "cl", sx + 84, 772, b[2], b[3], 80, 50)
  items[#items + 1] = Cut(name .. "mo", sx + 168, 772, b[2], b[3], 80, 50)
end
items[#items + 1] = K.Box("ui_journal_ef_swatch", "red", 0, 0, 16, 16)
-- The buttons' captions.
local texts = {}
for _, b in ipairs({ { "left", 112, 620 }, { "right", 832, 620 }, { "close", 900, 40 }, { "index", 800, 40 } }) do
  texts[#texts + 1] = K.Text("ui_journal_txt_navigation" .. b[1], "sample@journal@" .. b[1], b[2], b[3], 80, 50,
                             { 0.35, 0.12, 0.1, 1 })
end

-- A timeline that shows nothing of its own: the holders stay transparent.
local function Timeline(holder, name, keys)
  local t = { name = holder, type = "transparency", animation_name = name, animation_duration = 600,
              one_shot = true, paused = true }
  for _, key in ipairs(keys) do t[#t + 1] = key end
  return t
end

return {
  surface_items = K.Items(items, { { image = "book.png", width = 1024, height = 1024 } }),
  surface_texts = { Items = texts },
  surface_items_animations = {
    Timeline("ui_journal_ef_pagefx", "ExchangePage",
             { { time = 0, x = 0 }, { time = 300, x = 0, name = "exchange" }, { time = 600, x = 0 } }),
    Timeline("ui_journal_ef_turn", "TurnPageLeft", { { time = 0, x = 0 }, { time = 600, x = 0 } }),
    Timeline("ui_journal_ef_turn", "TurnPageRight", { { time = 0, x = 0 }, { time = 600, x = 0 } }),
  },
}
