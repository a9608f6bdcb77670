-- The surfaces the game can show: each name with the folder (trailing "/")
-- whose surface_info.lua describes it. Runs in a state of its own at start-up.
Surfaces = {
  { name = "dev_showcase", root = "dev/showcase/" },
  { name = "dev_overlay", root = "dev/overlay/" },
  { name = "dialogue", root = "gui/dialogue/" },
}
