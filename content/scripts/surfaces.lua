-- The surfaces the game can show: each name with the folder (trailing "/")
-- whose surface_info.lua describes it. Runs in a state of its own at start-up.
Surfaces = {
  { name = "dev_showcase", root = "dev/showcase/" },
  { name = "dev_overlay", root = "dev/overlay/" },
  { name = "dialogue", root = "gui/dialogue/" },
  { name = "ui_menu", root = "ui/menu/" },
  { name = "ui_journal", root = "ui/journal/" },
  -- The epilogue's movie, after the story's end.
  { name = "ui_epilogue", root = "ui/epilogue/" },
  -- The pause menu.
  { name = "ui_pause", root = "ui/pause/" },
  { name = "hud", root = "hud/" },
  -- The guides' balloons.
  { name = "balloons", root = "gui/balloons/" },
  { name = "ui_empty_zoomin", root = "scenes/empty_zoomin/" },
  { name = "ho_study", root = "scenes/ho_study/" },
  { name = "ag_study_box_zoomin", root = "scenes/box_zoomin/" },
  -- The jewel board.
  { name = "jb_study", root = "minigames/jewelboard/" },
  -- The placement puzzles.
  { name = "mg_jigsaw", root = "minigames/jigsaw/" },
  -- Spot the difference, behind the study's gate.
  { name = "mg_spotdiff", root = "minigames/spotdiff/" },
  -- The code lock, behind the study's gate.
  { name = "ag_codelock_zoomin", root = "minigames/codelock/" },
}
