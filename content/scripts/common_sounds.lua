-- The game's sound database and music packages, read by the sound manager in
-- the window script (and again for every voice-over it plays). The file
-- returns its table: a file that only set a global would hand back nil.
-- Names are case-sensitive, and every file listed must exist.
local S = { click = "sounds/click.ogg", chime = "sounds/chime.ogg", hum = "sounds/hum_loop.ogg",
            page = "sounds/page.ogg", thud = "sounds/thud.ogg" }

return {
  music_lists = {
    -- Selected by the game's start-up: the tune, then half a second of rest.
    { name = "menu", music_periode = 500, music = { "music/menu.ogg" } },
    -- The study: one held chord, then two seconds of rest.
    { name = "study", music_periode = 2000, music = { "music/study.ogg" } },
    -- The title screen's: its two parts in turn, a second of rest between.
    { name = "main_theme", music_periode = 1000, music = { "music/theme_a.ogg", "music/theme_b.ogg" } },
    -- No music: what plays while a movie does.
    { name = "silent", music = {} },
  },
  action_sounds = {
    -- The pause menu's buttons.
    paused_window_mouse_over = { S.click },
    button_click4 = { S.click },
    button_click = { S.click },
    -- The questions' answers.
    button_click2 = { S.click },
    button_click3 = { S.click },
    episode_completed = { S.chime },
    puzzle_done = { S.chime },
    dialog_in = { S.chime },
    dialog_out = { S.chime },
    -- The chapter's tally: each step of a counter, and its end.
    score_tick = { S.click },
    chapter_finished = { S.chime },
    -- A bonus bought in the jewel board's shop.
    jb_upgrades_buy = { S.chime },
    -- The HUD's: pause, hints and their recharge, coins, the countdown's
    -- tick, the inventory bar going, the journal button, bonuses, skip.
    button_click1 = { S.click },
    hint_used = { S.chime },
    hint_charged = { S.chime },
    coins_converted = { S.chime },
    time_tock = { S.click },
    inv_out = { S.click },
    diary_click = { S.page },
    jb_upgrades_loop = { S.hum },
    menu_mouse_over = { S.click },
    requester_appear = { S.chime },
    -- The jigsaw's turn and snap.
    jigsaw_piece_rotate = { S.click },
    jigsaw_piece_place = { S.chime },
    -- The jewel board's hand: a jewel pressed, a swap refused, a hint, no
    -- move left, and a bonus offered instead.
    jb_gemclick = { S.click },
    jb_mismatch = { S.click },
    jb_hint = { S.click },
    jb_zeroswaps = { S.click },
    jb_jwin = { S.chime },
    -- The course of a game on the jewel board: "ready" and "go", the first
    -- fill and a landing, a line and a cascade, the time running out, the
    -- last tile turning gold, and the win.
    ready = { S.chime },
    go = { S.chime },
    jb_fall = { S.click },
    jb_startfall = { S.click },
    jb_match = { S.chime },
    jb_matchmore = { S.chime },
    jb_timesup = { S.click },
    jb_lastgold = { S.chime },
    jb_win = { S.chime },
    -- The inventory: a found piece of an item completing it, an entry
    -- taken from the bar and hung on the mouse, and one put back.
    found_adventure_item = { S.chime },
    item_pick = { S.click },
    hud_item_place = { S.click },
    hud_item_take = { S.click },
    -- The study lamp's loop while it is lit.
    lamp_hum = { S.hum },
    -- A click on nothing: the scene's empty spots, and the puzzles'.
    empty_click2 = { S.thud },
    -- The code lock refusing a wrong code.
    codelock_wrong = { S.thud },
    -- The attic's puzzles: pieces taken, turned and laid, a wrong drop, the
    -- pipes' and the valve's turns, counters, cards, blocks, the circuit's
    -- spark and bad end, the cogwheels, the grid's tiles pushed and popped.
    arrows_piece_pick = { S.click },
    mg_arrows_wrong = { S.thud },
    bp_jigsawmap_wrong = { S.thud },
    tangram_piece_rotate = { S.click },
    tangram_piece_place = { S.chime },
    piece_take = { S.click },
    piece_place = { S.click },
    piece_rotate = { S.click },
    bad_end = { S.thud },
    spark = { S.click },
    rotate_cogwheels = { S.hum },
    bp_pipes_turn_pipe = { S.click },
    bp_pipes_turn_valve = { S.click },
    bp_tokens_take = { S.click },
    bp_tokens_place = { S.click },
    card_take = { S.page },
    card_place = { S.page },
    card_locked = { S.thud },
    unblockme_move = { S.click },
    differences_square_push = { S.click },
    differences_square_pop = { S.click },
    mg_clockwork_gear_place = { S.click },
    mg_clockwork_gear_action = { S.chime },
    mg_clockwork_gear_loop = { S.hum },
    mg_clockwork_gearsmall_place = { S.click },
    mg_clockwork_gearsmall_action = { S.chime },
    mg_clockwork_gearsmall_loop = { S.hum },
    mg_clockwork_gearmiddle_place = { S.click },
    mg_clockwork_gearmiddle_action = { S.chime },
    mg_clockwork_gearmiddle_loop = { S.hum },
    -- The arrows' pieces laid and turned.
    arrows_piece_place = { S.click },
    arrows_piece_rotate = { S.click },
    -- The scenes: a way still barred, a coin or a jewel found among the
    -- objects, an item laid where it goes, one that fits nowhere, a
    -- travelling item taken and set down, the thunder of a scene effect.
    blocked_controller = { S.thud },
    found_coin = { S.chime },
    found_jewel = { S.chime },
    item_place = { S.click },
    non_usable_place = { S.thud },
    take_metallic = { S.click },
    place_matellic_small = { S.click },
    thunder = { S.thud },
    -- The strategy guide's page turned.
    strategy_guide_next_image = { S.page },
    -- The jewel board: a tile won gold by a scene, ice melted, a buried
    -- jewel freed, a storm, a torch's fire and its end.
    jb_gold_awarded = { S.chime },
    jb_icemelt = { S.click },
    jb_unburry = { S.click },
    jb_sandstorm = { S.hum },
    jb_torch = { S.hum },
    jb_torch_end = { S.thud },
    -- The viper pit's pipes: laid on a spout, taken back.
    rg_viper_pit_pipe_small_place = { S.click },
    rg_viper_pit_pipe_large_place = { S.click },
    rg_viper_pit_pipe_small_attach = { S.click },
    rg_viper_pit_pipe_large_attach = { S.click },
  },
  reward_sounds = {},
  -- A guide's text label is the name of its voice-over.
  voiceovers = { ["sample@tlp@lamp"] = { "sounds/voice_lamp.ogg" } },
}
