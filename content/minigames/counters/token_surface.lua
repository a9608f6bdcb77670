-- The counters' level: nine cells in three uneven rows of four, dealt at
-- random between two kinds of counter (red and blue), four or five each.
-- Each kind's stack on the tray, dragged over the table, fans out into the
-- pattern of its own cells: the player finds where that pattern lies among
-- the nine, and lays each kind there. Placed (or skipped), the board marks
-- "mg_counters_toggle" done and leads back. The stacks start on the
-- table's cloth (112,84, 800 x 500: tools/sample_art/attic_table.svg), at
-- its left, and a counter's middle stays 22 px inside the cloth's edge (half
-- a 40 px counter and the brass edge), so no counter lies on the planks.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return {
  board_table = { board_definition = { { 1, 1, 0, 1 }, { 1, 1, 1, 1 }, { 0, 1, 1, 0 } }, tokens_preselected = 2,
                  token_start_x = 180, token_start_y = 160,
                  drop_left = 134, drop_top = 106, drop_right = 890, drop_bottom = 562 },
  configuration_table = SampleAttic.EveryVisit({ visit2 = {} }),
}
