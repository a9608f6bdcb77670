-- The sliding blocks' level: a 6 x 6 tray whose main block (99) leaves
-- through the exit cell (-1) at the right end of the third row once block 1
-- has gone down and block 2 up; -2 is a wall.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  visit2 = {
    board_dimensions_x = 6, board_dimensions_y = 6, square_size = 50, pieces_count = 4,
    board_position_x = 350, board_position_y = 200,
    layout = {
      { 0,  0,  0, 1, 0,  0 },
      { 0,  0,  0, 1, 0,  0 },
      { 99, 99, 0, 1, 2, -1 },
      { 0,  0,  0, 0, 2,  0 },
      { 0,  3,  3, 0, 4,  0 },
      { -2, 0,  0, 0, 4,  0 },
    },
    solution_steps = {
      { piece = 1, direction = 2, count = 3 },
      { piece = 2, direction = 0, count = 2 },
      { piece = 0, direction = 3, count = 4 },
    },
    lua_on_end = SampleAttic.End("mg_blocks"),
  },
}) }
