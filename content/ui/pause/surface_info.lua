-- The pause menu's screen: the main slot of the pause window over the whole
-- screen, fading in and out (focus loss opens it with the alternative fade).
-- It runs on the music clock: the pause window stops the game clock.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "pause_surface", SurfaceRoot = "ui/pause/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out",
           AltAppearTransition = "fade_in", Clock = 1 },
}
