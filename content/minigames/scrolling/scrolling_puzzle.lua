-- The scrolling puzzle's level, shared by its pictures, its layers and the
-- scene script: five lanterns drift leftwards over the river, each at its
-- own pace, and come back from the right once they have left the screen.
-- The player clicks each one; the fifth found ends the puzzle. The run
-- starts as the scene shows: the curtain fades, "go", and the clock runs.
SampleScrolling = {
  Name = "mg_scrolling",
  -- name, colour, x, y, speed (screen widths a second, leftwards). A
  -- lantern gone by the left comes straight back in from the right: its
  -- loop is the river's width and its own, so any lantern not yet found,
  -- the last one too, is out of sight only while it passes the edges. Each
  -- starts at its x (its left edge), where the puzzle can show it (its
  -- centre left of 768).
  Lanterns = {
    { "lantern1", "yellow", 320, 200, 0.018 },
    { "lantern2", "orange", 480, 420, 0.024 },
    { "lantern3", "pink", 730, 260, 0.015 },
    { "lantern4", "cyan", 500, 480, 0.021 },
    { "lantern5", "green", 110, 330, 0.027 },
  },
  Size = 56,
}
-- The layers measure a lantern's drift in units, and an untiled layer wraps
-- when it has drifted one unit from its picture's place, to one unit the
-- other side of it. So each lantern's picture stands in the middle of its
-- loop, a unit of half the loop from the place where it has just gone by
-- the left and from the one where it comes back in by the right; it starts
-- offset from there to its own x.
SampleScrolling.Unit = (1024 + SampleScrolling.Size) / 2
SampleScrolling.Home = (1024 - SampleScrolling.Size) / 2
