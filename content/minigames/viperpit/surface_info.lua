-- The viper pit, behind the fifth cube's up face: a puzzle over the whole
-- screen, fading in and out. Its pipes' delayed work runs on the surface
-- named "rg_viper_pit" (scripts/surfaces.lua).
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "viper_pit_surface", SurfaceRoot = "minigames/viperpit/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
