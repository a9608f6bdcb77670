#pragma once

// The cursor table that the tests of the cursor and of its callers load as
// "scripts/cursor.lua". Its pictures lie under "cursor/" (CursorTest writes
// them; without them the classes still load, with nothing to draw):
//   family "default" (given twice, the later entry adding and replacing
//   classes) with
//     "default"  a 32 x 32 red arrow, hot spot {0, 0}; secondaries "pick"
//                (16 x 16 yellow, at {24, 24}) and "use" (green, at {24, 24},
//                given twice: the later one, at {40, 0}, wins);
//     "corner"   the 20 x 10 blue box, hot spot {0, 0};
//     "shared"   the same box, hot spot {20, 10};
//     "centred"  a 12 x 12 white square without a hot spot;
//     "once", "loop", "rewind"  two-frame (cyan, magenta) class animations
//                of 96 ms: one-shot, looping, one-shot rewinding;
//     "replaced" given in both entries: the later one's set is the white one;
//   family "other" with a class "default".
// "PrimaryCursorShrink" scales the arrow.
namespace zandor_interactive::test {

inline const char* const kCursorFixtureTable = R"lua(
return {
  cursor_items_directory = "cursor/",
  cursor_items = {
    Textures = {
      { image = "arrow.png", width = 32, height = 32 }, { image = "box.png", width = 20, height = 10 },
      { image = "square.png", width = 12, height = 12 }, { image = "pick.png", width = 16, height = 16 },
      { image = "use.png", width = 16, height = 16 }, { image = "first.png", width = 16, height = 16 },
      { image = "second.png", width = 16, height = 16 },
    },
    Items = {
      { name = "cursors_pr_arrow", image = { image = "arrow.png" } },
      { name = "cursors_pr_box", image = { image = "box.png" } },
      { name = "cursors_pr_square", image = { image = "square.png" } },
      { name = "cursors_pr_pick", image = { image = "pick.png" } },
      { name = "cursors_pr_use", image = { image = "use.png" } },
      { name = "cursors_pr_once", index = 0, image = { image = "first.png" } },
      { name = "cursors_pr_once", index = 1, image = { image = "second.png" } },
      { name = "cursors_pr_loop", index = 0, image = { image = "first.png" } },
      { name = "cursors_pr_loop", index = 1, image = { image = "second.png" } },
      { name = "cursors_pr_rewind", index = 0, image = { image = "first.png" } },
      { name = "cursors_pr_rewind", index = 1, image = { image = "second.png" } },
    },
  },
  cursor_items_texts = { Items = {
    { name = "cursors_pr_tooltip", text = { text = "", x = 0, y = 0, width = 200, height = 24, align = 5 } },
  } },
  cursor_items_animations = {
    { name = "cursors_pr_once", type = "animation_extended", animation_duration = 96, one_shot = true,
      paused = true, { frame_start = 0, frame_end = 1, duration = 96 } },
    { name = "cursors_pr_loop", type = "animation_extended", animation_duration = 96, paused = true,
      { frame_start = 0, frame_end = 1, duration = 96 } },
    { name = "cursors_pr_rewind", type = "animation_extended", animation_duration = 96, one_shot = true,
      rewind = true, paused = true, { frame_start = 0, frame_end = 1, duration = 96 } },
    { name = "cursors_pr_arrow", type = "scale", animation_name = "PrimaryCursorShrink",
      animation_duration = 300, one_shot = true, paused = true, { time = 0, x = 1, y = 1 },
      { time = 150, x = 0.5, y = 0.5, name = "visible", action_pause = { "PrimaryCursorShrink" } },
      { time = 300, x = 1, y = 1, name = "hidden" } },
  },
  cursors = {
    { family_name = "default",
      { class_name = "default", set_name = "cursors_pr_arrow", hotspot = { 0, 0 },
        { secondary_name = "pick", set_name = "cursors_pr_pick", offset = { 24, 24 } },
        { secondary_name = "use", set_name = "cursors_pr_use", offset = { 24, 24 } },
        { secondary_name = "use", set_name = "cursors_pr_use", offset = { 40, 0 } } },
      { class_name = "corner", set_name = "cursors_pr_box", hotspot = { 0, 0 } },
      { class_name = "replaced", set_name = "cursors_pr_box" },
    },
    { family_name = "other", { class_name = "default", set_name = "cursors_pr_square" } },
    { family_name = "default",
      { class_name = "shared", set_name = "cursors_pr_box", hotspot = { 20, 10 } },
      { class_name = "centred", set_name = "cursors_pr_square" },
      { class_name = "once", set_name = "cursors_pr_once" },
      { class_name = "loop", set_name = "cursors_pr_loop" },
      { class_name = "rewind", set_name = "cursors_pr_rewind" },
      { class_name = "replaced", set_name = "cursors_pr_square" },
    },
  },
}
)lua";

} // namespace zandor_interactive::test
