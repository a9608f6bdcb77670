-- The parts every balloon is built from: the borders and the content strip
-- 240 wide, the arrow and the close button. The surface never draws them as
-- such; each balloon lays them out around its text ("balloon_font").
local K = SampleKit
local function Cut(name, sx, sy, x, y, w, h) return K.Sprite(name, "balloon.png", sx, sy, x, y, w, h) end
return {
  -- tools/sample_art/balloon.svg: a walnut plate in brass; the close button
  -- sits by the bottom edge's middle, where the game keeps it.
  surface_items = K.Items({
    Cut("balloons_pr_topborder", 0, 0, 0, 0, 240, 12),
    Cut("balloons_pr_middlecontent", 0, 12, 0, 20, 240, 8),
    Cut("balloons_pr_bottomborder", 0, 20, 0, 40, 240, 12),
    Cut("balloons_pr_arrow", 240, 0, 300, 0, 24, 32),
    Cut("balloons_pr_closebutton", 264, 0, 100, 40, 16, 16),
  }, { { image = "balloon.png", width = 280, height = 32 } }),
}
