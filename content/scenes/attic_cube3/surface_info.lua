-- Cube 3 of the attic close up: the zoom-in slot at 262,134, 500 x 400,
-- fading in and out at its own size (a zoom would draw it larger, cut at
-- the slot's edge), framed by the border (its Close button below).
SurfaceInfo = {
  ContainerSurfaceType = 3,
  Visible = false,
  Paused = false,
  Load = { SurfaceType = "minigame_cube_surface", SurfaceRoot = "scenes/attic_cube3/",
           TopLeftX = 262, TopLeftY = 134, Width = 500, Height = 400,
           AppearTransition = "fade_in", DisappearTransition = "fade_out", Clock = 2,
           OverSurface = { SurfaceType = "border_surface", SurfaceRoot = "gui/border_cube/",
                           TopLeftX = 262, TopLeftY = 134, Width = 500, Height = 400 } },
}
