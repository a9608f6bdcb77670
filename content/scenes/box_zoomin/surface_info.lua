-- The box on the study's desk, close up: the zoom-in slot at 262,134,
-- 500 x 400, fading in and out at its own size, framed by the border (its
-- Close button below the frame).
SurfaceInfo = {
  ContainerSurfaceType = 3,
  Visible = false,
  Paused = false,
  Load = { SurfaceType = "zoomin_surface", SurfaceRoot = "scenes/box_zoomin/",
           TopLeftX = 262, TopLeftY = 134, Width = 500, Height = 400,
           AppearTransition = "fade_in", DisappearTransition = "fade_out", Clock = 2,
           OverSurface = { SurfaceType = "border_surface", SurfaceRoot = "gui/border_box/",
                           TopLeftX = 262, TopLeftY = 134, Width = 500, Height = 400 } },
}
