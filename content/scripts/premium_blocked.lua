-- The bonus menu's answer to a press before the game is complete: the
-- really-exit window's board with the notice and OK.
local function Face(name) local d = "gui/really_exit/images/" .. name
  return { d .. "_na.png", d .. "_cl.png", d .. "_mo.png" } end
MakeDialog {
  Window { name = gDialogTable.name, x = 0, y = 0, w = 1024, h = 768,
    AnimatedWindow { name = "premium_blocked_panel", x = 362, y = 284, w = 300, h = 200,
      Bitmap { name = "bg", x = 0, y = 0, w = 300, h = 200, image = "gui/really_exit/images/panel.png" },
      Text { name = "notice", x = 20, y = 20, w = 260, h = 90, label = "sample@tlp@premium",
             font = { "fonts/serif.mvec", 22, { 1, 1, 1, 1 } } },
      Button { name = "ok", x = 100, y = 120, w = 100, h = 50, graphics = Face("yes"), default = true, cancel = true,
               command = function() StartFadeout() end,
               Text { name = "label", x = 0, y = 0, w = 100, h = 50, label = "#OK",
               flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } } } },
}
