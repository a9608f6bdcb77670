-- The bonus menu's grid puzzle, a bonus level of the attic's: a puzzle over
-- the whole screen, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "premium_grid_difference_surface", SurfaceRoot = "minigames/grid_premium/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
