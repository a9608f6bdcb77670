-- Two differences, both to be found; played in the second visit, whose end
-- opens the gate for good and goes back to the study.
return {
  configuration_table = {
    differences_count = 2,
    final_diff_count = 2,
    clear_effect = {},
    visit2 = { lua_on_end = "SetLOState('gate_spotdiff', 3001); DelayedLeaveBackFrom('mg_spotdiff')" },
  },
}
