-- Spot the difference: a puzzle over the whole screen, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "differences_surface", SurfaceRoot = "minigames/spotdiff/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
