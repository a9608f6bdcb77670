-- The new-player dialog, opened by the main menu's Play while there is no
-- profile: a name and OK, which makes the profile (and so starts the game)
-- and closes the dialog; a refused name keeps it open. A letter the font
-- cannot show is refused as it is typed, and the line below the name says so.
MakeDialog {
  Window { name = "new_profile", x = 312, y = 284, w = 400, h = 200,
    Bitmap { name = "bg", x = 0, y = 0, w = 400, h = 200, image = "gui/profile/images/panel.png" },
    Text { name = "caption", x = 20, y = 16, w = 360, h = 30, label = "sample@txt@enter_name",
           font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } },
    TextEdit { name = "profile_name", x = 50, y = 66, w = 300, h = 32, length = 16,
               notice = "notice", noticetext = "sample@txt@letter_refused" },
    Text { name = "notice", x = 20, y = 100, w = 360, h = 26, label = "# ",
           font = { "fonts/default.mvec", 16, { 1, 0.85, 0.4, 1 } } },
    Button { name = "ok", x = 150, y = 130, w = 100, h = 40, default = true,
      graphics = { "gui/profile/images/ok_na.png", "gui/profile/images/ok_cl.png", "gui/profile/images/ok_mo.png" },
      command = function() if CreateAndSwitchToNewUser(GetLabel("profile_name")) == 0 then StartFadeout() end end,
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "#OK",
               flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } } },
}
SetFocus("profile_name")
