-- The HUD: the second slot over the whole screen, shown from the start.
SurfaceInfo = {
  ContainerSurfaceType = 2,
  Visible = true,
  Load = { SurfaceType = "hud_surface", SurfaceRoot = "hud/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768 },
}
