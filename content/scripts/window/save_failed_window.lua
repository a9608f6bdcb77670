-- The notice that the player's progress cannot be saved, opened by the game
-- as the dialog "save_failed" with the text that names the folder as its
-- body, when no HUD is shown to carry it. OK closes it; the game goes on
-- beneath it all the while.
MakeDialog {
  Window { name = gDialogTable.name, x = 262, y = 284, w = 500, h = 200,
    Bitmap { name = "bg", x = 0, y = 0, w = 500, h = 200, image = "gui/profile/images/panel.png" },
    Text { name = "message", x = 20, y = 16, w = 460, h = 104, label = "#" .. (gDialogTable.body or ""),
           font = { "fonts/default.mvec", 18, { 1, 1, 1, 1 } } },
    Button { name = "ok", x = 200, y = 136, w = 100, h = 40, default = true,
      graphics = { "gui/profile/images/ok_na.png", "gui/profile/images/ok_cl.png", "gui/profile/images/ok_mo.png" },
      command = function() StartFadeout() end,
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "#OK",
             flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } } },
}
