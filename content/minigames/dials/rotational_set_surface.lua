-- The dials read their puzzle from basic_surface.lua; here the visit.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
return { configuration_table = SampleAttic.EveryVisit({ visit2 = { lua_on_end = SampleAttic.End("mg_dials") } }) }
