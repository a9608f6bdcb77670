-- The game window: the main screen (the menu placeholder first), the HUD,
-- the guides' balloons, the empty zoom-in slot and the dialogue. Scenes and
-- zoom-ins take the main and zoom-in slots as the game switches to them.
-- Opened by
-- scripts/mainloop.lua under options=sample=scene.
MakeDialog {
  GameWindow { name = "game_window", x = 0, y = 0, w = 1024, h = 768,
    surface_list = { Surfaces = { "ui_menu", "hud", "balloons", "ui_empty_zoomin", "dialogue" }, ActiveSurface = 1 } },
}
