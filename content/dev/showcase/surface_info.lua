-- The developer showcase: the whole screen as the main surface, fading in on
-- its first appearance (so it starts hidden).
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "visual_item_surface", SurfaceRoot = "dev/showcase/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in" },
}
