-- The strategy guide, which the bonus menu opens: over the whole screen, in
-- the main slot, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "strategy_guide_surface", SurfaceRoot = "ui/strategy_guide/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
