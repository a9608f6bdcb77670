-- The showcase surface: its screen-ID swatch at its top-left, a few palette
-- boxes, a label, one box that reacts to hover and click, and a room tone.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("showcase_pr_id", "teal", 0, 0, 16, 16),
    K.Box("showcase_pr_panel", "navy", 40, 40, 400, 240),
    K.Box("showcase_box", "orange", 80, 80, 64, 64,
          { selectable = true, hit_test_region = { x = 80, y = 80, width = 64, height = 64 } }),
    K.Box("showcase_pr_red", "red", 180, 80, 32, 32),
    K.Box("showcase_pr_green", "green", 230, 80, 32, 32),
    K.Box("showcase_pr_blue", "blue", 280, 80, 32, 32),
  }),
  surface_texts = { Items = {
    K.Text("showcase_label", "sample@showcase@label", 60, 200, 360, 40, { 1, 1, 1, 1 }),
  } },
  sound = {
    { name = "showcase_room", looped = true, minimal_volume = 0.3, maximal_volume = 0.3,
      variants = { { sound_file = "sounds/ambience_loop.ogg" } } },
  },
  activity_stack = {
    { item = "showcase_box", activityType = 3, hitTest = 0 },
  },
}
