-- The pause window: the pause menu with a dialogue surface of its own, in
-- which the options, the rules and the questions opened from the menu show.
-- Opened by OpenPauseWindow as the dialog "pause".
MakeDialog {
  PauseWindow { name = "pause", x = 0, y = 0, w = 1024, h = 768,
    surface_list = { Surfaces = { "ui_pause", "dialogue" }, ActiveSurface = 1 } },
}
