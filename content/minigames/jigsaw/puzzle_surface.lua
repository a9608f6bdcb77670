-- One part, so no neighbours. The visit key is the current episode's visit;
-- either visit marks the attic cube's face done.
return {
  configuration_table = {
    neighbourhood = {},
    visit1 = { lua_on_end = "SetLOState('gate_jigsaw', 3001); SetLOState('mg_jigsaw_done', 5000); "
                            .. "LeaveBackFrom('mg_jigsaw')" },
    -- Played again from the attic's third cube.
    visit2 = { lua_on_end = "SetLOState('mg_jigsaw_done', 5000); LeaveBackFrom('mg_jigsaw')" },
  },
}
