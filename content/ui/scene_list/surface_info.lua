-- The developers' scene list over the whole screen, in the main slot; the
-- cheat window's M opens it.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = true,
  Load = { SurfaceType = "scene_list_surface", SurfaceRoot = "ui/scene_list/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768 },
}
