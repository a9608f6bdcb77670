-- The developer overlay: a small second slot over the showcase, shown from
-- the start (its slot is never activated, so it never plays a transition).
SurfaceInfo = {
  ContainerSurfaceType = 2,
  Visible = true,
  Load = { SurfaceType = "visual_item_surface", SurfaceRoot = "dev/overlay/",
           TopLeftX = 700, TopLeftY = 20, Width = 300, Height = 200 },
}
