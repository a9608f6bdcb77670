if not SampleKit then dofile("scripts/kit.lua") end
-- Always assigned: the global would otherwise keep the previous surface's table.
surface = SampleSurfaceData("minigame_cube_surface")
