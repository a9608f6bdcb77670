-- The HUD skip button's question, shaped like the really-exit window: Yes
-- skips the mini-game on top, No closes the question.
local function Face(name) local d = "gui/really_exit/images/" .. name
  return { d .. "_na.png", d .. "_cl.png", d .. "_mo.png" } end
MakeDialog {
  Window { name = gDialogTable.name, x = 0, y = 0, w = 1024, h = 768,
    AnimatedWindow { name = "really_skip_panel", x = 362, y = 284, w = 300, h = 200,
      Bitmap { name = "bg", x = 0, y = 0, w = 300, h = 200, image = "gui/really_exit/images/panel.png" },
      Text { name = "question", x = 20, y = 20, w = 260, h = 70, label = "sample@txt@really_skip",
             font = { "fonts/serif.mvec", 22, { 1, 1, 1, 1 } } },
      Button { name = "yes", x = 30, y = 120, w = 100, h = 50, graphics = Face("yes"),
               command = function() SkipCurrentTopMinigame(); StartFadeout() end,
               Text { name = "label", x = 0, y = 0, w = 100, h = 50, label = "#Yes",
               flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } },
      Button { name = "no", x = 170, y = 120, w = 100, h = 50, graphics = Face("no"), cancel = true,
               command = function() StartFadeout() end,
               Text { name = "label", x = 0, y = 0, w = 100, h = 50, label = "#No",
               flags = kHAlignCenter + kVAlignCenter + kNoWrap, font = { "fonts/bold.mvec", 20, { 1, 1, 1, 1 } } } } } },
}
