-- The journal: the main slot over the whole screen, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "journal_surface", SurfaceRoot = "ui/journal/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
