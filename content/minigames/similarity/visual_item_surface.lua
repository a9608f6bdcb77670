-- The twins' pictures (relative to the close-up's corner; drawn:
-- tools/sample_art/similarity.svg): the desk with its mat and two cases,
-- the white screen-ID swatch, the tweezers' area over everything, two
-- pairs (a cup and a key; "a" above, "b" below, each twin turned the
-- other way) and the two cases as drawers, each an upper and a lower
-- compartment of 100 x 100. The drawers are never drawn (the desk shows
-- them), nor is the layer the held things are drawn on.
local K = SampleKit
local p = "ag_similar_zoomin"
local function Cut(name, sx, sy, x, y, w, h, extra)
  return K.Sprite(name, "similarity.png", sx, sy, x, y, w, h, extra)
end
local function Pick(name, sx, sy, x, y, w, h)
  return Cut(name, sx, sy, x, y, w, h, { selectable = true, hit_test_region = { x = x, y = y, width = w, height = h } })
end
return { surface_items = K.Items({
  Cut(p .. "_ef_bg", 0, 0, 0, 0, 500, 400),
  K.Box(p .. "_ef_swatch", "white", 0, 0, 16, 16),
  K.Box("e1similarity_minigame_rg_area", "grey", 0, 0, 500, 400,
        { selectable = true, hit_test_region = { x = 0, y = 0, width = 500, height = 400 } }),
  Pick(p .. "_rg_drawer1", 260, 60, 260, 60, 100, 201),
  Pick(p .. "_rg_drawer2", 380, 60, 380, 60, 100, 201),
  Pick(p .. "_pr_itemcupa", 0, 404, 40, 60, 40, 40),
  Pick(p .. "_pr_itemkeya", 88, 404, 140, 60, 40, 40),
  Pick(p .. "_pr_itemcupb", 44, 404, 40, 200, 40, 40),
  Pick(p .. "_pr_itemkeyb", 132, 404, 140, 200, 40, 40),
  Cut(p .. "_pr_renderlayer", 176, 404, 0, 0, 8, 8),
}, { { image = "similarity.png", width = 500, height = 444 } }) }
