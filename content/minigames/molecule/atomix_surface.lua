-- The molecule's level: two rows of five cells, the top row's last a wall;
-- atom 0 on the top row, atom 1 below at the far end. The molecule is the
-- two side by side: atom 0 slides right to the wall, then down beside atom 1.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  board_definition = { { 1, 2, 1, 1, 0 }, { 1, 1, 1, 1, 3 } },
  finishing_state = { { 2, 3 } },
  visit2 = { lua_on_end = SampleAttic.End("mg_molecule") },
}) }
