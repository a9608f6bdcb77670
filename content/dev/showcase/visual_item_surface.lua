-- The showcase surface: its screen-ID swatch at its top-left, a few palette
-- boxes, a label, one box that reacts to hover and click, a room tone, and a
-- row of boxes that each play one kind of animation.
local K = SampleKit

-- A box in a slot of a set of several.
local function Slot(name, colour, index, x, y, w, h)
  return K.Box(name, colour, x, y, w, h, { index = index })
end

return {
  surface_items = K.Items({
    K.Box("showcase_pr_id", "teal", 0, 0, 16, 16),
    K.Box("showcase_pr_panel", "navy", 40, 40, 400, 240),
    K.Box("showcase_box", "orange", 80, 80, 64, 64,
          { selectable = true, hit_test_region = { x = 80, y = 80, width = 64, height = 64 } }),
    K.Box("showcase_pr_red", "red", 180, 80, 32, 32),
    K.Box("showcase_pr_green", "green", 230, 80, 32, 32),
    K.Box("showcase_pr_blue", "blue", 280, 80, 32, 32),
    -- The animated row, below the panel and clear of the overlay's slot.
    Slot("showcase_flip", "red", 0, 60, 330, 48, 48),
    Slot("showcase_flip", "green", 1, 60, 330, 48, 48),
    Slot("showcase_flip", "blue", 2, 60, 330, 48, 48),
    Slot("showcase_flip", "yellow", 3, 60, 330, 48, 48),
    Slot("showcase_frames", "teal", 0, 140, 330, 48, 48),
    Slot("showcase_frames", "purple", 1, 140, 330, 48, 48),
    Slot("showcase_frames", "pink", 2, 140, 330, 48, 48),
    Slot("showcase_frames", "cyan", 3, 140, 330, 48, 48),
    K.Box("showcase_bob", "green", 220, 330, 32, 32),
    K.Box("showcase_glow", "yellow", 300, 330, 32, 32),
    K.Box("showcase_spin", "purple", 380, 330, 40, 40),
    K.Box("showcase_grow", "blue", 460, 330, 40, 40),
    K.Box("showcase_tint", "white", 540, 330, 40, 40),
    { name = "showcase_strip", image = { image = "palette.png", x = 620, y = 330, scale_x = 2, scale_y = 2,
      source_rectangle = { x = 0, y = 4, width = 128, height = 8 } } },
    K.Box("showcase_trigger", "grey", 60, 460, 16, 16),
  }),
  surface_texts = { Items = {
    K.Text("showcase_label", "sample@showcase@label", 60, 200, 360, 40, { 1, 1, 1, 1 }),
  } },
  -- One of each kind. Own timelines give their real duration; key times are
  -- proportions of it.
  surface_items_animations = {
    -- The slot follows the timeline's progress: a range of one frame names
    -- none of its own.
    { name = "showcase_flip", type = "animation_extended", animation_name = "ShowcaseFlip",
      animation_duration = 2000, { frame_start = 0, frame_end = 0, duration = 2000 } },
    -- Forward through the slots, then back.
    { name = "showcase_frames", type = "animation_extended", animation_name = "ShowcaseFrames",
      animation_duration = 1600,
      { frame_start = 0, frame_end = 3, duration = 800 }, { frame_start = 3, frame_end = 0, duration = 800 } },
    -- Down and back up, easing at both ends.
    { name = "showcase_bob", type = "position", animation_name = "ShowcaseBob", animation_duration = 1200,
      { time = 0, y = 0, acc_curve = 100 }, { time = 600, y = 40, acc_curve = -100 },
      { time = 1200, y = 0 } },
    -- Fades with the bob, on its timeline.
    { name = "showcase_glow", type = "transparency", animation_name = "ShowcaseGlow",
      parent_animation_sequencer = "ShowcaseBob",
      { time = 0, x = 1 }, { time = 600, x = 0.2 }, { time = 1200, x = 1 } },
    -- Stands still until the trigger resumes it; turns about its centre.
    { name = "showcase_spin", type = "rotation", animation_name = "ShowcaseSpin", animation_duration = 2000,
      paused = true, pivotx = 0, pivoty = 0, { time = 0, x = 0 }, { time = 2000, x = 360 } },
    { name = "showcase_grow", type = "scale", animation_name = "ShowcaseGrow", animation_duration = 1600,
      { time = 0, x = 1, y = 1 }, { time = 800, x = 1.5, y = 1.5 }, { time = 1600, x = 1, y = 1 } },
    { name = "showcase_tint", type = "tint", animation_name = "ShowcaseTint", animation_duration = 1800,
      { time = 0, x = 1, y = 1, z = 1 }, { time = 900, x = 1, y = 0.3, z = 0.3 }, { time = 1800, x = 1, y = 1, z = 1 } },
    -- Slides the window on the palette along by half the strip.
    { name = "showcase_strip", type = "texture", animation_name = "ShowcaseStrip", animation_duration = 4000,
      { time = 0, x = 0 }, { time = 4000, x = 128 } },
    -- Once: a second in, it sets the spin going and notes it; half a second
    -- later, sparks fly from the trigger to the spin box.
    { name = "showcase_trigger", type = "position", animation_name = "ShowcaseTrigger", animation_duration = 3000,
      one_shot = true,
      { time = 0 },
      { time = 1000, name = "spin", action_resume = { "ShowcaseSpin" }, action_run = { "ShowcaseTriggered = true" } },
      { time = 1500, particle_effect = { script = "particles/spark.lua", start_pos = { x = 68, y = 468 },
                                         end_pos = { x = 400, y = 350 }, duration = 800, stayDuration = 700 } },
      { time = 3000 } },
  },
  sound = {
    { name = "showcase_room", looped = true, minimal_volume = 0.3, maximal_volume = 0.3,
      variants = { { sound_file = "sounds/ambience_loop.ogg" } } },
  },
  activity_stack = {
    { item = "showcase_box", activityType = 3, hitTest = 0 },
  },
}
