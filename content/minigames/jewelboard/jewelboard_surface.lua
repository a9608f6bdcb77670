-- The board's levels: visit 2 is a square of five by five cells without its
-- corners, 21 playable cells: a deal without a swap that makes a line is
-- rare on it, and a player wins it by swaps alone in a dozen or two moves.
return {
  configuration_table = {
    transparent_tiles = false,
    visit2 = {
      board_definition = { { 0, 2, 2, 2, 0 }, { 2, 2, 2, 2, 2 }, { 2, 2, 2, 2, 2 }, { 2, 2, 2, 2, 2 },
                          { 0, 2, 2, 2, 0 } },
      weights_table = { { jewel_name = "red", jewel_weight = 1 }, { jewel_name = "gren", jewel_weight = 1 },
                        { jewel_name = "blue", jewel_weight = 1 }, { jewel_name = "amber", jewel_weight = 1 } },
      -- The default of 600 ms would time out at once.
      board_time = 180000,
      lua_on_end = "SetLOState('gate_board', 3001); DelayedLeaveBackFrom('jb_study')",
    },
  },
  -- Looked up per kind; empty: no shine or explode animations.
  jewel_table_animations = {},
}
