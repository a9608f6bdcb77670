-- The scrolling puzzle's level, shared by its pictures, its layers and the
-- scene script: five lanterns drift leftwards over the river, each at its
-- own pace, and come back from the right once they have left the screen.
-- The player clicks each one; the fifth found ends the puzzle. The run
-- starts as the scene shows: the curtain fades, "go", and the clock runs.
SampleScrolling = {
  Name = "mg_scrolling",
  -- name, colour, x, y, speed (screen widths a second, leftwards). Each
  -- lantern is out of sight for about half of its loop (off by the left,
  -- a screen's width on, back in from the right); spread over the river
  -- so, with these paces, one is always whole in sight for ten minutes
  -- and more, far longer than a run. Every one starts where the puzzle
  -- can show it (its centre left of 768).
  Lanterns = {
    { "lantern1", "yellow", 320, 200, 0.018 },
    { "lantern2", "orange", 480, 420, 0.024 },
    { "lantern3", "pink", 730, 260, 0.015 },
    { "lantern4", "cyan", 500, 480, 0.021 },
    { "lantern5", "green", 110, 330, 0.027 },
  },
  Size = 56,
}
