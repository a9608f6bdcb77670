-- The main menu's screen: the main slot over the whole screen, fading in and
-- out. A plain gameplay screen until the menu itself exists.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "gameplay_surface", SurfaceRoot = "ui/menu/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
