-- The symbol cards, behind the first cube's right face: a puzzle over the whole screen, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "symbol_cards_surface", SurfaceRoot = "minigames/cards/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
