-- The viper pit's level. Water enters at the upper right spout (point 1);
-- a spout without a pipe lets it out, a spout with a pipe leads it on to
-- the point its pipe's size names. Two pipes lie in the player's bar: the
-- small one on the upper right spout leads the water into the middle pool
-- (point 4), where the first ball drops; the water then runs on from the
-- upper left spout (point 5), and the large pipe there leads it into the
-- lower pool (point 9): the second ball drops, the upper spouts run and the
-- pit is done. Any other drop is refused. The pit shows no Skip.
if not SampleAttic then dofile("scripts/attic.lua") end
EnumViperPit = { UpperSpouts = 10 }
local P = "rg_viper_pit"
local spouts = { "rightspout2placement", "rightspout1placement", "leftspout1placement", "leftspout2placement",
                 "leftspout3placement" }
local function spout(name, short, small, middle, large)
  return { name = name, item = P .. "_" .. short, set = P .. "_rg_" .. short,
           small_pipe = small, middle_pipe = middle, large_pipe = large,
           raising_water_particle = P .. "_pr_" .. short .. "water" }
end
-- A pipe is drawn centred at its spout's centre less its pivot.
local function part(name, set, target, pivot_x, pivot_y)
  return { name = name, basic_set = P .. "_pr_" .. set, inventory_item = P .. "_" .. set,
           placable_on = spouts, correct_placement = { target }, pivot_x = pivot_x, pivot_y = pivot_y }
end
-- The attic opens in the second visit; a start straight in the pit (the
-- program's --start-surface) finds the same level in the first.
local level = {
  placements = {
    spout("rightspout2placement", "rs2", 4, 3, 2),
    spout("rightspout1placement", "rs1", 3, 3, 8),
    spout("leftspout1placement", "ls1", 8, 3, 9),
    spout("leftspout2placement", "ls2", 8, 8, 8),
    spout("leftspout3placement", "ls3", 3, 3, 3),
  },
  items = {
    part("pipe_small", "pipesmall", "rightspout2placement", 30, -38),
    part("pipe_large", "pipelarge", "leftspout1placement", -38, -6),
  },
  mechanism_succeeded_callback = SampleAttic.End(P),
}
return { configuration_table = SampleAttic.EveryVisit({ reset_animations = { "BallAnim1", "BallAnim2" }, visit1 = level, visit2 = level }) }
