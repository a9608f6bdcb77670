-- The clockwork's level: one gear, handed to the player's bar as the
-- puzzle begins, goes on its axle; placed, it starts the clockwork, which
-- runs at once and ends the puzzle. Skip places it and runs it the same way.
if not SampleAttic then dofile("scripts/attic.lua") end
return { configuration_table = SampleAttic.EveryVisit({
  reset_animations = {},
  visit2 = {
    placements = {
      { name = "gearplace", item = "mg_clockwork_gearplace", set = "mg_clockwork_rg_gearplace", sparkling = true },
    },
    items = {
      { name = "gear", set = "mg_clockwork_pr_gear", inventory_item = "mg_clockwork_gear",
        placable_on = { "gearplace" }, correct_placement = { "gearplace" },
        correct_placement_callback = "if IsMechanicalItemPlaced('gear') then StartMechanism() end" },
    },
    initial_code = "StartUsingItem('gear') MechanismSucceeded()",
    lua_on_begin = "if GetLOState('mg_clockwork_gear') == 1002 then SetLOState('mg_clockwork_gear', 1004) end "
                   .. "UpdatePlacements()",
    mechanism_succeeded_callback = "StopUsingAllItems() " .. SampleAttic.End("mg_clockwork"),
  },
}) }
