-- The grid puzzle's visit: its end marks the fourth cube's face done.
if not SampleAttic then dofile("scripts/attic.lua") end
return { configuration_table = SampleAttic.EveryVisit({ visit2 = { lua_on_end = SampleAttic.End("mg_grid") } }) }
