-- The parts every balloon is built from: the borders and the content strip
-- 240 wide, the arrow and the close button. The surface never draws them as
-- such; each balloon lays them out around its text ("balloon_font").
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("balloons_pr_topborder", "white", 0, 0, 240, 12),
    K.Box("balloons_pr_bottomborder", "white", 0, 40, 240, 12),
    K.Box("balloons_pr_middlecontent", "navy", 0, 20, 240, 8),
    K.Box("balloons_pr_arrow", "white", 300, 0, 24, 32),
    K.Box("balloons_pr_closebutton", "red", 100, 40, 16, 16),
  }),
}
