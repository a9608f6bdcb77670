-- The clockwork's level: three gears, small, middle and large, handed to
-- the player's bar once the puzzle is drawn (the scene script's
-- Sample_HandToBar), and three empty axles in the wheelwork, each with a
-- ring of its own size. Every gear can be tried on every axle, but fits
-- only its own: on another it comes back to the bar.
-- The three in place start the clockwork, which runs at once and ends the
-- puzzle. Skip places them and runs it the same way.
if not SampleAttic then dofile("scripts/attic.lua") end
local places = { "gearplace", "gearplacesmall", "gearplacemiddle" }
local allPlaced = "if IsMechanicalItemPlaced('gear') and IsMechanicalItemPlaced('gearsmall') and "
                  .. "IsMechanicalItemPlaced('gearmiddle') then StartMechanism() end"
local placements, items = {}, {}
for _, p in ipairs(places) do
  placements[#placements + 1] = { name = p, item = "mg_clockwork_" .. p, set = "mg_clockwork_rg_" .. p, sparkling = true }
end
-- gear (the large one), its place; handed to the bar smallest first.
for _, g in ipairs({ { "gearsmall", "gearplacesmall" }, { "gearmiddle", "gearplacemiddle" }, { "gear", "gearplace" } }) do
  items[#items + 1] = { name = g[1], set = "mg_clockwork_pr_" .. g[1], inventory_item = "mg_clockwork_" .. g[1],
                        placable_on = places, correct_placement = { g[2] }, correct_placement_callback = allPlaced }
end
return { configuration_table = SampleAttic.EveryVisit({
  reset_animations = {},
  visit2 = {
    placements = placements,
    items = items,
    initial_code = "StartUsingItem('gear') StartUsingItem('gearsmall') StartUsingItem('gearmiddle') MechanismSucceeded()",
    mechanism_succeeded_callback = "StopUsingAllItems() " .. SampleAttic.End("mg_clockwork"),
  },
}) }
