-- The scrolling puzzle's level, shared by its pictures, its layers and the
-- scene script: five lanterns drift leftwards over the river, each at its
-- own pace, and come back from the right once they have left the screen.
-- The player clicks each one; the fifth found ends the puzzle. The run
-- starts as the scene shows: the curtain fades, "go", and the clock runs.
SampleScrolling = {
  Name = "mg_scrolling",
  -- name, colour, x, y, speed (screen widths a second, leftwards)
  Lanterns = {
    { "lantern1", "yellow", 140, 200, 0.018 },
    { "lantern2", "orange", 300, 420, 0.024 },
    { "lantern3", "pink", 460, 260, 0.015 },
    { "lantern4", "cyan", 600, 480, 0.021 },
    { "lantern5", "green", 720, 330, 0.027 },
  },
  Size = 56,
}
