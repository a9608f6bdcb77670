-- The main menu's screen: the main slot over the whole screen, fading in and
-- out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "main_menu_surface", SurfaceRoot = "ui/menu/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
