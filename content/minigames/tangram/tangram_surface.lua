-- The tangram's level: one figure, the seven pieces side by side in a row,
-- each turned as it lies.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local kinds = { 0, 0, 1, 2, 3, 4, 4 }
local row = { name = "row" }
for j = 1, 7 do
  row[j] = { piece_type = kinds[j], piece_orientation = 0, slot_x = 10 + 60 * (j - 1), slot_y = 100 }
end
return { configuration_table = SampleAttic.EveryVisit({ solutions = { row }, visit2 = { lua_on_end = SampleAttic.End("mg_tangram") } }) }
