-- The twins, behind the fifth cube's left face: a close-up in the zoom-in
-- slot at 262,134, 500 x 400, fading in and out at its own size, framed by
-- the border (its Close button below the frame leaves the twins unsolved).
-- It closes itself once both drawers hold a pair.
SurfaceInfo = {
  ContainerSurfaceType = 3,
  Visible = false,
  Paused = false,
  Load = { SurfaceType = "similarity_surface", SurfaceRoot = "minigames/similarity/",
           TopLeftX = 262, TopLeftY = 134, Width = 500, Height = 400,
           AppearTransition = "fade_in", DisappearTransition = "fade_out", Clock = 2,
           OverSurface = { SurfaceType = "border_surface", SurfaceRoot = "gui/border_similar/",
                           TopLeftX = 262, TopLeftY = 134, Width = 500, Height = 400 } },
}
