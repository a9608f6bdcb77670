-- The twins' pictures (relative to the close-up's corner): the tray, the
-- white screen-ID swatch, the tweezers' area over everything, two pairs (a
-- cup and a key; "a" above, "b" below) and two drawers, each an upper and
-- a lower slot of 100 x 100.
local K = SampleKit
local p = "ag_similar_zoomin"
local function Pick(name, colour, x, y, w, h)
  return K.Box(name, colour, x, y, w, h, { selectable = true, hit_test_region = { x = x, y = y, width = w, height = h } })
end
return { surface_items = K.Items({
  K.Box(p .. "_ef_bg", "brown", 0, 0, 500, 400),
  K.Box(p .. "_ef_swatch", "white", 0, 0, 16, 16),
  Pick("e1similarity_minigame_rg_area", "grey", 0, 0, 500, 400),
  Pick(p .. "_rg_drawer1", "dark", 260, 60, 100, 201),
  Pick(p .. "_rg_drawer2", "dark", 380, 60, 100, 201),
  Pick(p .. "_pr_itemcupa", "white", 40, 60, 40, 40),
  Pick(p .. "_pr_itemkeya", "yellow", 140, 60, 40, 40),
  Pick(p .. "_pr_itemcupb", "light", 40, 200, 40, 40),
  Pick(p .. "_pr_itemkeyb", "orange", 140, 200, 40, 40),
  K.Box(p .. "_pr_renderlayer", "grey", 0, 0, 8, 8),
}) }
