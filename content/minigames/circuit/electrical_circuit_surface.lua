-- The circuit's level: straight and corner wires laid out by the game. Six
-- pieces stand fixed as two walls: the second column's top three cells and
-- the fourth column's bottom three, so the path passes the second column
-- low and the fourth high, and climbs at least two rows in the middle one:
-- four corners at least, among tiles that lead nowhere. The path's own
-- tiles start on their cells, each turned at random: the player follows it
-- and turns them until the current runs from a left bulb to a right one.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  board_offset_x = SampleAttic.CircuitBoard.left, board_offset_y = SampleAttic.CircuitBoard.top,
  square_size = 69,
  piece_types = {
    { name = "straight", green_pairs = { { 1, 3, "straight" } } },
    { name = "corner", green_pairs = { { 1, 2, "corner" } } },
    { name = "double", green_pairs = { { 1, 3, "doublegreen" } }, red_pairs = { { 1, 3, "doublered" } } },
    { name = "tilee", red_pairs = { { 1, 3, "fillere" } } },
    { name = "tileh", red_pairs = { { 0, 1, "fillerh" } } },
    { name = "tilei", red_pairs = { { 0, 2, "filleri" } } },
  },
  visit2 = {
    left_direction = 0.05, right_direction = 0.4, up_direction = 0.7, down_direction = 1,
    overall_piece_count = 25,
    path_pieces_on_place = true,
    piece_type_distribution = { { piece = "straight", ratio = 0.5 } },
    unplaced_pieces = {},
    explicitly_placed_pieces = {
      { position_x = 1, position_y = 0, piece = "corner", rotation = 1 },
      { position_x = 1, position_y = 1, piece = "straight", rotation = 1 },
      { position_x = 1, position_y = 2, piece = "corner", rotation = 3 },
      { position_x = 3, position_y = 2, piece = "straight" },
      { position_x = 3, position_y = 3, piece = "corner", rotation = 2 },
      { position_x = 3, position_y = 4, piece = "straight", rotation = 1 },
    },
    lua_on_end = SampleAttic.End("mg_circuit"),
  },
}) }
