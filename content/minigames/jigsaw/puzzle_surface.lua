-- One part, so no neighbours. The visit key is the current episode's visit.
return {
  configuration_table = {
    neighbourhood = {},
    visit1 = { lua_on_end = "SetLOState('gate_jigsaw', 3001); LeaveBackFrom('mg_jigsaw')" },
  },
}
