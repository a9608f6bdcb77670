-- The guides' balloons: their own slot over the whole screen, shown from the
-- start; the surface draws only the balloons alive on it.
SurfaceInfo = {
  ContainerSurfaceType = 11,
  Visible = true,
  Load = { SurfaceType = "balloon_surface", SurfaceRoot = "gui/balloons/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768 },
}
