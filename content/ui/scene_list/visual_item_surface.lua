-- The scene list: one light 120 x 24 button template per category (scenes,
-- hidden-object scenes, mini-games, the two unused ones, jewel boards, hubs,
-- cut scenes, screens), the columns 128 pixels apart from the left, and a
-- yellow star that only serves as an overlay.
local K = SampleKit
local items = {}
for i, word in ipairs({ "adventure", "ho", "minigame", "rg", "jb", "hub", "cutscene", "gui" }) do
  items[#items + 1] = K.Box("scene_list_ef_buttontemplate" .. word, "light", 4 + 128 * (i - 1), 40, 120, 24)
end
items[#items + 1] = K.Box("scene_list_ef_overlaystar", "yellow", 0, 0, 8, 8)
return { surface_items = K.Items(items) }
