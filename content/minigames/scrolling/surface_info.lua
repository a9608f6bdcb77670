-- The scrolling puzzle, behind the third cube's up face: a scene over the
-- whole screen, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "scrolling_puzzle_surface", SurfaceRoot = "minigames/scrolling/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
