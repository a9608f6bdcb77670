-- The zoom-in slot's stand-in while no zoom-in is open: hidden, nothing to
-- draw, at the zoom-ins' rectangle.
SurfaceInfo = {
  ContainerSurfaceType = 3,
  Visible = false,
  Load = { SurfaceType = "empty_zoomin_surface", SurfaceRoot = "scenes/empty_zoomin/",
           TopLeftX = 262, TopLeftY = 134, Width = 500, Height = 400 },
}
