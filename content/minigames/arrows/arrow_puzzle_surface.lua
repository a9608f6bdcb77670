-- The arrows' level: a board of two by two cells, laid with two pieces.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({
  visit2 = { layout = { { 1, 1 }, { 1, 1 } }, lua_on_end = SampleAttic.End("mg_arrows") },
}) }
