-- The notice that the player's progress cannot be saved, opened by the game
-- as the dialog "save_failed" with the text that names the folder as its
-- body, when no HUD is shown to carry it. OK closes it; the game goes on
-- beneath it all the while. The text wraps inside the panel's board, the
-- folder shortened by the game to fit.
MakeDialog {
  Window { name = gDialogTable.name, x = 262, y = 259, w = 500, h = 250,
    Bitmap { name = "bg", x = 0, y = 0, image = "gui/profile/images/message_panel.png" },
    Text { name = "message", x = 24, y = 20, w = 452, h = 156, label = "#" .. (gDialogTable.body or ""),
           font = { "fonts/default.mvec", 18, { 1, 1, 1, 1 } } },
    Button { name = "ok", x = 200, y = 186, w = 100, h = 40, default = true, cancel = true,
      graphics = { "gui/profile/images/ok_na.png", "gui/profile/images/ok_cl.png", "gui/profile/images/ok_mo.png" },
      command = function() StartFadeout() end,
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "#OK",
             flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } } },
}
