-- The bonus menu's jewel board, over the whole screen.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "premium_jewelboard_surface", SurfaceRoot = "minigames/jewelboard_premium/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
