-- The code lock on the study's wall, close up: the zoom-in slot at 312,134,
-- 400 x 460, fading in and out at its own size, framed by the border (its
-- Close button below the frame).
SurfaceInfo = {
  ContainerSurfaceType = 3,
  Visible = false,
  Paused = false,
  Load = { SurfaceType = "code_surface", SurfaceRoot = "minigames/codelock/",
           TopLeftX = 312, TopLeftY = 134, Width = 400, Height = 460,
           AppearTransition = "fade_in", DisappearTransition = "fade_out", Clock = 2,
           OverSurface = { SurfaceType = "border_surface", SurfaceRoot = "gui/border_codelock/",
                           TopLeftX = 312, TopLeftY = 134, Width = 400, Height = 460 } },
}
