-- Cube 2's pictures: its three faces, their lamps and its lid.
if not SampleAttic then dofile("scripts/attic.lua") end
return SampleAttic.CubeItems(2)
