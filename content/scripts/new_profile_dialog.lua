-- The new-player dialog, opened by the main menu's Play while there is no
-- profile and by the players window's New: a name and OK, which makes the
-- profile (and so starts the game) and closes the dialog; a refused name
-- keeps it open. Cancel closes it and makes no one. A letter
-- the font cannot show is refused as it is typed, and the line below the
-- name says so. A name missing or taken, or a player that could not be
-- saved, keeps the dialog open too, and the lines below the buttons say why,
-- wrapped inside the panel's board. The panel is the messages' one, wider
-- and taller than the words need, so that a long reason has room.
MakeDialog {
  Window { name = "new_profile", x = 262, y = 284, w = 500, h = 250,
    Bitmap { name = "bg", x = 0, y = 0, image = "gui/profile/images/message_panel.png" },
    Text { name = "caption", x = 70, y = 16, w = 360, h = 30, label = "sample@txt@enter_name",
           font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } },
    -- The field the name is written in: paper sunk into the board, so the
    -- player sees where to type before the first letter.
    Bitmap { name = "field", x = 96, y = 62, image = "gui/profile/images/name_field.png" },
    TextEdit { name = "profile_name", x = 108, y = 69, w = 284, h = 26, length = 16,
               notice = "notice", noticetext = "sample@txt@letter_refused",
               font = { "fonts/default.mvec", 20, { 0.17, 0.1, 0.06, 1 } } },
    Text { name = "notice", x = 70, y = 100, w = 360, h = 26, label = "# ",
           font = { "fonts/default.mvec", 16, { 1, 0.85, 0.4, 1 } } },
    Button { name = "ok", x = 140, y = 130, w = 100, h = 40, default = true,
      graphics = { "gui/profile/images/ok_na.png", "gui/profile/images/ok_cl.png", "gui/profile/images/ok_mo.png" },
      command = function()
        local answer = CreateAndSwitchToNewUser(GetLabel("profile_name"))
        if answer == 0 then StartFadeout()
        elseif answer == 1 then SetLabel("message", GetString("sample@txt@name_empty"))
        elseif answer == 2 then SetLabel("message", GetString("sample@txt@name_taken"))
        elseif answer == 4 then SetLabel("message", GetProfileSaveError()) end
      end,
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "#OK",
               flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } },
    Button { name = "cancel", x = 260, y = 130, w = 100, h = 40, close = true, cancel = true,
      graphics = { "gui/profile/images/ok_na.png", "gui/profile/images/ok_cl.png", "gui/profile/images/ok_mo.png" },
      Text { name = "label", x = 0, y = 0, w = 100, h = 40, label = "sample@txt@cancel",
               flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } },
    Text { name = "message", x = 40, y = 178, w = 420, h = 54, label = "#", flags = kHAlignCenter + kVAlignCenter,
           font = { "fonts/default.mvec", 14, { 1, 0.85, 0.6, 1 } } } },
}
SetFocus("profile_name")
