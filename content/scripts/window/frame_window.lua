-- The dialog frame sample: one surface-hosting window over the whole screen
-- whose only surface is the dialogue, with its border, activated at once.
-- Without a dialog content it shows the empty frame; its Close button closes
-- the dialogue and, with it, the window. Opened by scripts/mainloop.lua under
-- options=sample=frame.
MakeDialog {
  BasicWindow { name = "frame_window", x = 0, y = 0, w = 1024, h = 768,
    surface_list = { Surfaces = { "dialogue" }, ActiveSurface = 10 } },
}
