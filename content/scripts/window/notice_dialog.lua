-- A notice to the player over the title screen, opened as the dialog
-- "notice" with its text as the body: the text, wrapped inside the panel's
-- board, and OK, which closes it.
MakeDialog {
  Window { name = "notice", x = 262, y = 259, w = 500, h = 250,
    Bitmap { name = "bg", x = 0, y = 0, image = "gui/profile/images/message_panel.png" },
    Text { name = "message", x = 24, y = 20, w = 452, h = 156, label = "#" .. (gDialogTable.body or ""),
           font = { "fonts/default.mvec", 18, { 1, 1, 1, 1 } } },
    Button { name = "ok", x = 200, y = 186, w = 100, h = 40, default = true, cancel = true,
      graphics = { "gui/profile/images/ok_na.png", "gui/profile/images/ok_cl.png", "gui/profile/images/ok_mo.png" },
      command = function() StartFadeout() end,
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "#OK",
             flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } } },
}
