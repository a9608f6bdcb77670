-- The arrows, behind the first cube's top face: a puzzle over the whole screen, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "arrow_puzzle_surface", SurfaceRoot = "minigames/arrows/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
