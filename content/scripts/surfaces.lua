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
  -- The attic above the study, its five cubes close up, and the puzzles
  -- behind the cubes' faces.
  { name = "ho_attic", root = "scenes/ho_attic/" },
  { name = "ag_cube1_zoomin", root = "scenes/attic_cube1/" },
  { name = "ag_cube2_zoomin", root = "scenes/attic_cube2/" },
  { name = "ag_cube3_zoomin", root = "scenes/attic_cube3/" },
  { name = "ag_cube4_zoomin", root = "scenes/attic_cube4/" },
  { name = "ag_cube5_zoomin", root = "scenes/attic_cube5/" },
  { name = "mg_arrows", root = "minigames/arrows/" },
  { name = "mg_circuit", root = "minigames/circuit/" },
  { name = "mg_cards", root = "minigames/cards/" },
  { name = "mg_tangram", root = "minigames/tangram/" },
  { name = "mg_waterpipes", root = "minigames/waterpipes/" },
  { name = "mg_counters", root = "minigames/counters/" },
  { name = "mg_molecule", root = "minigames/molecule/" },
  { name = "mg_blocks", root = "minigames/blocks/" },
  { name = "mg_dials", root = "minigames/dials/" },
  { name = "mg_grid", root = "minigames/grid/" },
  { name = "mg_clockwork", root = "minigames/clockwork/" },
  { name = "ag_similar_zoomin", root = "minigames/similarity/" },
  { name = "rg_viper_pit", root = "minigames/viperpit/" },
  { name = "mg_scrolling", root = "minigames/scrolling/" },
  -- After the game: the bonus menu's levels and its strategy guide.
  { name = "mg_differences_1_premium", root = "minigames/grid_premium/" },
  { name = "mg_tangram_01_premium", root = "minigames/tangram_premium/" },
  { name = "jb_1_premium", root = "minigames/jewelboard_premium/" },
  { name = "ui_strategy_guide", root = "ui/strategy_guide/" },
  -- The developers' list of every surface above (the cheat window's M).
  { name = "ui_scene_list", root = "ui/scene_list/" },
}
