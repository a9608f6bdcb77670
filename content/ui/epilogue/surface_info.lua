-- The epilogue: the story's last episode, a movie over the whole screen. The
-- main slot, fading in and out like the title screen it leads to.
SurfaceInfo = {
  ContainerSurfaceType = 1,
  Visible = false,
  Load = { SurfaceType = "flash_surface", SurfaceRoot = "ui/epilogue/",
           TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768,
           AppearTransition = "fade_in", DisappearTransition = "fade_out" },
}
