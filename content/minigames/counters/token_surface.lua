-- The counters' level: nine cells in three uneven rows of four, dealt at
-- random between two kinds of counter (red and blue), four or five each.
-- Each kind's stack on the tray, dragged over the table, fans out into the
-- pattern of its own cells: the player finds where that pattern lies among
-- the nine, and lays each kind there. Placed (or skipped), the board marks
-- "mg_counters_toggle" done and leads back.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return {
  board_table = { board_definition = { { 1, 1, 0, 1 }, { 1, 1, 1, 1 }, { 0, 1, 1, 0 } }, tokens_preselected = 2 },
  configuration_table = SampleAttic.EveryVisit({ visit2 = {} }),
}
