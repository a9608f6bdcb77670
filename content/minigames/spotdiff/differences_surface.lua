-- Two differences, both to be found; played in the second visit, whose end
-- opens the gate for good (and the attic cube's face) and goes back.
return {
  configuration_table = {
    differences_count = 2,
    final_diff_count = 2,
    clear_effect = {},
    visit2 = { lua_on_end = "SetLOState('gate_spotdiff', 3001); SetLOState('mg_spotdiff_done', 5000); "
                            .. "DelayedLeaveBackFrom('mg_spotdiff')" },
  },
}
