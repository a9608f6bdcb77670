-- The dialogs' surface: the dialogue slot, hidden until a dialog shows,
-- fading in and out, with the border laid over it at the same rectangle.
-- A dialog resizes and centres both. Both run on the music clock: the pause
-- window lists the dialogue too, and stops the game clock.
SurfaceInfo = {
  ContainerSurfaceType = 10,
  Visible = false,
  Load = { SurfaceType = "dialogue_surface", SurfaceRoot = "gui/dialogue/",
           TopLeftX = 312, TopLeftY = 234, Width = 400, Height = 300,
           AppearTransition = "fade_in", DisappearTransition = "fade_out", Clock = 1,
           OverSurface = { SurfaceType = "border_surface", SurfaceRoot = "gui/border/",
                           TopLeftX = 312, TopLeftY = 234, Width = 400, Height = 300, Clock = 1 } },
}
