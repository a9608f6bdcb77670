-- The game's cursor: its pictures, the "PrimaryCursorShrink" animation that
-- shrinks the arrow while the player can pick something up, and the cursor
-- families with their classes and secondary pictures. The game runs it as
-- ConfigurationCursorTable = dofile("scripts/cursor.lua"), so it returns its
-- table.
if not SampleKit then dofile("scripts/kit.lua") end
local K = SampleKit
local shrink = { name = "cursors_pr_default", type = "scale", animation_name = "PrimaryCursorShrink",   -- x, y are factors
  animation_duration = 300, one_shot = true, paused = true, { time = 0, x = 1, y = 1 },
  { time = 150, x = 0.7, y = 0.7, name = "visible", action_pause = { "PrimaryCursorShrink" } },
  { time = 300, x = 1, y = 1, name = "hidden" } }
return {
  cursor_items_directory = "gui/cursor/images/",
  cursor_items = K.Items({
      { name = "cursors_pr_default", image = { image = "arrow.png" } },
      -- The marks (tools/sample_art/cursor_marks.svg): a hand, a cog, a glass,
      -- a doorway, a jewel.
      K.Sprite("cursors_pr_pick", "pointer_marks.png", 0, 0, 0, 0, 24, 24),
      K.Sprite("cursors_pr_use", "pointer_marks.png", 24, 0, 0, 0, 24, 24),
      K.Sprite("cursors_pr_zoomin", "pointer_marks.png", 48, 0, 0, 0, 24, 24),
      K.Sprite("cursors_pr_scene", "pointer_marks.png", 72, 0, 0, 0, 24, 24),
      K.Sprite("cursors_pr_board", "pointer_marks.png", 96, 0, 0, 0, 24, 24),
      -- The twins' tweezers (tools/sample_art/cursor_tweezers.svg): open,
      -- then closed on what they hold.
      K.Sprite("cursors_pr_tweezer", "tweezers.png", 0, 0, 0, 0, 32, 32),
      K.Sprite("cursors_pr_tweezerdrag", "tweezers.png", 32, 0, 0, 0, 32, 32) },
    { { image = "arrow.png", width = 32, height = 32 }, { image = "pointer_marks.png", width = 120, height = 24 },
      { image = "tweezers.png", width = 64, height = 32 } }),
  cursor_items_texts = { Items = { K.Text("cursors_pr_tooltip", "", 0, 0, 200, 24) } },  -- required set
  cursor_items_animations = { shrink },
  -- A mark's middle 6 right of and 8 below the arrow's (its 32 x 32
  -- picture's): the mark lies on the arrow's lower right corner, shrunk or
  -- not, one pointer with a badge rather than a second pointer beside it.
  cursors = { { family_name = "default",
    { class_name = "default", set_name = "cursors_pr_default", hotspot = { 0, 0 },
      { secondary_name = "pick",   set_name = "cursors_pr_pick",   offset = { 6, 8 } },
      { secondary_name = "use",    set_name = "cursors_pr_use",    offset = { 6, 8 } },
      { secondary_name = "zoomin", set_name = "cursors_pr_zoomin", offset = { 6, 8 } },
      { secondary_name = "scene",  set_name = "cursors_pr_scene",  offset = { 6, 8 } },
      { secondary_name = "board",  set_name = "cursors_pr_board",  offset = { 6, 8 } } },
    -- Over the twins' desk the pointer is the tweezers: open, the point
    -- between their tips at the mouse; closed, their joined tips.
    { class_name = "tweezer", set_name = "cursors_pr_tweezer", hotspot = { 4, 4 } },
    { class_name = "tweezer_drag", set_name = "cursors_pr_tweezerdrag", hotspot = { 2, 2 } } } },
}
