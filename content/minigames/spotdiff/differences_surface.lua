-- Two differences, both to be found; played in the second visit, whose end
-- opens the gate for good (and the attic cube's face) and goes back. The
-- attic's face opens it in whatever visit the story is in (the developer
-- start, the scene list), where it ends and goes back the same way.
if not SampleAttic then dofile("scripts/attic.lua") end
return {
  configuration_table = SampleAttic.EveryVisit({
    differences_count = 2,
    final_diff_count = 2,
    clear_effect = {},
    visit2 = { lua_on_end = "SetLOState('gate_spotdiff', 3001); SetLOState('mg_spotdiff_done', 5000); "
                            .. "DelayedLeaveBackFrom('mg_spotdiff')" },
  }),
}
