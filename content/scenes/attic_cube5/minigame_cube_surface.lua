-- Cube 5's faces and the puzzles they lead to (scripts/attic.lua).
if not SampleAttic then dofile("scripts/attic.lua") end
return SampleAttic.CubeConfiguration(5)
