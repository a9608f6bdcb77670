-- The bonus board: the study's square of five by five cells without its
-- corners, played from the bonus menu whichever visit the story ended in.
-- Its win marks its line done and goes back to the title screen, which
-- opens the bonus menu again.
local visit = {
  board_definition = { { 0, 2, 2, 2, 0 }, { 2, 2, 2, 2, 2 }, { 2, 2, 2, 2, 2 }, { 2, 2, 2, 2, 2 },
                      { 0, 2, 2, 2, 0 } },
  weights_table = { { jewel_name = "red", jewel_weight = 1 }, { jewel_name = "gren", jewel_weight = 1 },
                    { jewel_name = "blue", jewel_weight = 1 }, { jewel_name = "amber", jewel_weight = 1 } },
  board_time = 180000,
  lua_on_end = "SetLOState('jb_1_premium_done', 5000); PrecacheAndSwitchTo('ui_menu')",
}
return {
  configuration_table = { transparent_tiles = false, visit0 = visit, visit1 = visit, visit2 = visit, visit3 = visit },
  jewel_table_animations = {},
}
