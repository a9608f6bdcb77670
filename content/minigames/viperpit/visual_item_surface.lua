-- The viper pit's pictures: the drawn pit with its five spouts (two right,
-- three left), its light-grey screen-ID swatch, the spouts' drop areas, the
-- water at each spout and in the two pools and two puddles (hidden until
-- the water comes there), the jets the pipes lead into the pools, the two balls over the middle pool and their
-- splashes, the six upper spouts that run at the end, the two pipes and the
-- two markers at which the pit draws the pipes. The water, the balls and
-- the pipes are cut from tools/sample_art/viperpit_parts.svg.
local K = SampleKit
local P = "rg_viper_pit"
local items = {
  -- The pit, its spouts, basins and gutter (tools/sample_art/viperpit.svg);
  -- its top rows under the HUD's counters are plain rim, the gutter and its
  -- water below them.
  { name = P .. "_ef_back", image = { image = "pit.png", x = 0, y = 0 } },
  K.Box(P .. "_ef_swatch", "light", 0, 0, 16, 16),
}
-- The spouts: (x, y) of each spout's mouth, 80 x 60; its water falls below.
local SPOUTS = { rs2 = { 820, 110 }, rs1 = { 820, 300 }, ls1 = { 124, 110 }, ls2 = { 124, 300 }, ls3 = { 124, 470 } }
for _, s in ipairs({ "rs2", "rs1", "ls1", "ls2", "ls3" }) do
  local x, y = SPOUTS[s][1], SPOUTS[s][2]
  items[#items + 1] = K.Box(P .. "_rg_" .. s, "grey", x + 8, y + 8, 64, 44)
  items[#items + 1] = K.Sprite(P .. "_pr_" .. s .. "water", "parts.png", 0, 0, x + 30, y + 60, 20, 90)
end
-- Where the water shows: the puddles on the floor, clear of the HUD's
-- status line below them, each its water and its rings; the pools, each
-- its water and, with its rings, the jet that the pipe on its spout leads
-- into it, from the pipe's open end (the small pipe's at 786,206, the
-- large pipe's at 252,146).
local PUDDLES = { B = { 260, 581 }, C = { 684, 581 } }
for _, p in ipairs({ "B", "C" }) do
  local x, y = PUDDLES[p][1], PUDDLES[p][2]
  items[#items + 1] = K.Sprite("Water" .. p, "parts.png", 88, 0, x, y, 80, 30)
  items[#items + 1] = K.Sprite("Circles" .. p, "parts.png", 88, 34, x + 20, y + 6, 40, 12)
end
items[#items + 1] = K.Sprite("WaterD", "parts.png", 172, 0, 412, 320, 200, 30)
items[#items + 1] = K.Sprite("CirclesD", "parts.png", 0, 148, 432, 196, 360, 144)
items[#items + 1] = K.Sprite("WaterF", "parts.png", 172, 0, 412, 560, 200, 30)
items[#items + 1] = K.Sprite("CirclesF", "parts.png", 0, 296, 244, 140, 348, 438)
items[#items + 1] = K.Sprite("WaterDSplash", "parts.png", 376, 0, 472, 290, 80, 16)
items[#items + 1] = K.Sprite("WaterFSplash", "parts.png", 376, 0, 472, 530, 80, 16)
-- The balls: the first waits over the middle pool, the second is the first
-- again, lying in the middle pool until the lower one takes it.
items[#items + 1] = K.Sprite(P .. "_pr_animball1", "parts.png", 44, 0, 492, 160, 40, 40)
items[#items + 1] = K.Sprite(P .. "_pr_animball2", "parts.png", 44, 0, 492, 310, 40, 40)
for i = 1, 6 do
  items[#items + 1] = K.Sprite("WaterU" .. i, "parts.png", 24, 0, 272 + 80 * i - 48, 104, 16, 60)
end
items[#items + 1] = K.Box(P .. "_rg_placedpartsrenderlayer", "dark", 0, 0, 1, 1)
-- The pipes as they lie on their spouts: the small one, the bar's elbow,
-- out of the upper right spout's mouth and round to the left; the large
-- one over the upper left spout's mouth, open to the right. The level's
-- pivots place them by their spouts' centres.
items[#items + 1] = K.Sprite(P .. "_pr_pipesmall", "parts.png", 364, 148, 0, 0, 100, 96)
items[#items + 1] = K.Sprite(P .. "_pr_pipelarge", "parts.png", 364, 248, 0, 0, 112, 48)
items[#items + 1] = K.Box(P .. "_rg_movingpartsrenderlayer", "dark", 0, 0, 1, 1)
local t = K.Items(items, { { image = "pit.png", width = 1024, height = 668 },
                           { image = "parts.png", width = 512, height = 736 } })
return { surface_items = t, surface_items_animations = {
  -- Each ball falls into its pool.
  { name = P .. "_pr_animball1", type = "position", animation_name = "BallAnim1", animation_duration = 800,
    one_shot = true, paused = true, { time = 0, y = 0, acc_curve = 100 }, { time = 800, y = 150 } },
  { name = P .. "_pr_animball2", type = "position", animation_name = "BallAnim2", animation_duration = 800,
    one_shot = true, paused = true, { time = 0, y = 0, acc_curve = 100 }, { time = 800, y = 240 } },
} }
