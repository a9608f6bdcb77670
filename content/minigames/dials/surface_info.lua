-- The dials, behind the fourth cube's top face: a puzzle over the whole screen, fading in and out.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "rotational_set_surface", SurfaceRoot = "minigames/dials/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
