-- The developer showcase: one surface-hosting window over the whole screen
-- with the showcase as its main surface and the overlay in the second slot.
-- Opened by scripts/mainloop.lua under options=sample=showcase.
MakeDialog {
  BasicWindow { name = "showcase_window", x = 0, y = 0, w = 1024, h = 768,
    surface_list = { Surfaces = { "dev_showcase", "dev_overlay" }, ActiveSurface = 1 } },
}
