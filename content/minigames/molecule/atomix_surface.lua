-- The molecule's level: two rows of five cells, the top row's last a wall;
-- atom 0 at the bottom row's right end, atom 1 at its left end. The
-- molecule is the two side by side, atom 0 on the left: they start the
-- wrong way round, and the shortest way takes five pushes (atom 0 left,
-- up, right to the wall, atom 1 right, atom 0 down beside it).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  board_definition = { { 1, 1, 1, 1, 0 }, { 3, 1, 1, 1, 2 } },
  finishing_state = { { 2, 3 } },
  visit2 = { lua_on_end = SampleAttic.End("mg_molecule") },
}) }
