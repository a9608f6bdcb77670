-- The jewel board of the study's second visit, over the whole screen.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "jewelboard_surface", SurfaceRoot = "minigames/jewelboard/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
