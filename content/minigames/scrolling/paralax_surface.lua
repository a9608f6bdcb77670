-- The scrolling puzzle's layers: each lantern drifts leftwards at its own
-- pace from where it starts and comes straight back in from the right
-- (scrolling_puzzle.lua: the unit is half a lantern's loop).
if not SampleScrolling then dofile("minigames/scrolling/scrolling_puzzle.lua") end
local S = SampleScrolling
local layers = {}
for _, l in ipairs(S.Lanterns) do
  layers[#layers + 1] = { set = S.Name .. "_pr_" .. l[1], own_speed = -l[5] * 1024 / S.Unit, tiled = false,
                          random_offset = false, starting_offset = (l[3] - S.Home) / S.Unit,
                          texture_size_source = S.Name .. "_rg_unit" }
end
return { paralax_maps = { background_layers = layers } }
