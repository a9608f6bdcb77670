-- The counters' level: nine cells in three uneven rows of four, dealt at
-- random between two kinds of counter (red and blue), four or five each.
-- Each kind lies on the tray in the pattern of its own cells, as it will
-- lie when dragged over the table: the player finds where that pattern lies
-- among the nine, and lays each kind there. Placed (or skipped), the board
-- marks "mg_counters_toggle" done and leads back. The kinds start on the
-- table's cloth (112,84, 800 x 500: tools/sample_art/attic_table.svg), at
-- its left, one above the other, each pattern (at most four cells wide and
-- three high, 60 px apart) clear of the other and of the cells (from x 402);
-- a counter's middle stays 22 px inside the cloth's edge (half a 40 px
-- counter and the brass edge), so no counter lies on the planks.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return {
  board_table = { board_definition = { { 1, 1, 0, 1 }, { 1, 1, 1, 1 }, { 0, 1, 1, 0 } }, tokens_preselected = 2,
                  token_start_x = 150, token_start_y = 126, tray_spacing = 200, tray_spread = 1,
                  drop_left = 134, drop_top = 106, drop_right = 890, drop_bottom = 562 },
  configuration_table = SampleAttic.EveryVisit({ visit2 = {} }),
}
