-- The counters' level: two rows of three cells and one kind of counter
-- (red): the stack on the tray, dragged over the table, fans out into the
-- cells' pattern and lies down on them. Placed (or skipped), the board marks
-- "mg_counters_toggle" done and leads back.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return {
  board_table = { board_definition = { { 1, 1, 1 }, { 2, 2, 2 } }, tokens_preselected = 1 },
  configuration_table = SampleAttic.EveryVisit({ visit2 = {} }),
}
