-- The arrows' level: a board of two by two cells, laid with two pieces. The
-- board lies on the cloth right of where the pieces start (its cells from
-- (600,284)), under its inlaid picture (mg_arrows_pr_relief); the pattern's
-- miniatures on their card above it, at whole pixels (from (625,180)).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  visit2 = { layout = { { 1, 1 }, { 1, 1 } }, relief = "mg_arrows_pr_relief",
             board_position_x = 600, board_position_y = 284, pattern_position_x = 637.5, pattern_position_y = 192.5,
             lua_on_end = SampleAttic.End("mg_arrows") },
}) }
