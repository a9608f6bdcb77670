-- The water pipes' level: a 5 x 4 board whose water comes in at the top of
-- the top-left cell and leaves past the bottom-right one.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  pipes = { input_x = 0, input_y = 0, input_orientation = 0, output_x = 4, output_y = 4, difficulty = 5,
            start_x = 262, start_y = 150, grid_width = 5, grid_height = 4 },
  visit2 = { lua_on_end = SampleAttic.End("mg_waterpipes") },
}) }
