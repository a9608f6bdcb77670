-- The scrolling puzzle's layers: each lantern drifts leftwards at its own
-- pace, measured in screen widths, and comes back from the right.
if not SampleScrolling then dofile("minigames/scrolling/scrolling_puzzle.lua") end
local S = SampleScrolling
local layers = {}
for _, l in ipairs(S.Lanterns) do
  layers[#layers + 1] = { set = S.Name .. "_pr_" .. l[1], own_speed = -l[5], tiled = false, random_offset = false,
                          texture_size_source = S.Name .. "_rg_unit" }
end
return { paralax_maps = { background_layers = layers } }
