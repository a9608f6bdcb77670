-- The logical items of the sample game's scenes, one block per group of
-- scenes. The logical sequence of the game window runs this file and keeps
-- its table as LoGlobalLuaTable; only "DuringInit" and "SpawnParticles" exist
-- while it runs, the other scene functions by the time callbacks run.
local S, Z = "ho_study", "ag_study_box_zoomin"
local function set(asset, screen) return { asset = asset, screen = screen or S } end
local function pic(state, asset, more)
  local t = { state = state, sets = { set(asset) } }
  for k, v in pairs(more or {}) do t[k] = v end
  return t
end

-- The jigsaw's gate and screen; the study's version-1 empty callback ends the
-- first visit.
local J = "mg_jigsaw"

-- Area callback texts call global functions; the journal page brings the
-- news effect on the HUD journal button. The second visit is the story's
-- last: finishing it marks the game done, opens the title screen's extras
-- (the bonus menu), says so on the HUD's status line,
-- and the flow plays the epilogue, then returns to the title screen, saving
-- on the way.
-- A click on the shut lock with nothing in hand says what the player needs
-- next: the key's pieces while one is still missing, else the key, whole
-- in the bar. The key in hand goes in without a word.
function Sample_LockClicked()
  local key = GetLOState("inv_key")
  if key == 1003 then return end
  ShowGuide(key == 1004 and "LockWantsTheKey" or "LockWantsThePieces")
end
function Sample_EndVisit1() MakeJournalPageAvailable(S); FinishCurrentEpisode() end
function Sample_EndVisit2()
  SetGameCompleted(true); UnlockPremiumMenu(); ShowGuide('StudyFinished'); FinishCurrentEpisode()
end

-- The attic: its list found ends the second visit, once; a cube whose three
-- puzzles are done opens with a chime and its line in the journal. The
-- list's clock waits on its beam for the last lid, so the story cannot end
-- while a cube is still shut.
if not SampleAttic then dofile("scripts/attic.lua") end
local A = "ho_attic"
function Sample_AtticDone()
  if GetLOState("attic_done") == 5000 then return end
  SetLOState("attic_done", 5000); SetLOState("gate_attic", 3001); Sample_EndVisit2()
end
-- What the attic wants is said on the status line as the player first comes
-- up, and again when the lantern and the globe are found while a lid is
-- still shut: the list's greyed last line alone does not say why.
function Sample_AtticEntered()
  Sample_NameCardUsed()
  if GetLOState("attic_told") == 5000 then return end
  SetLOState("attic_told", 5000); DelayShowGuide("AtticWantsTheCubes", 500, A)
end
function Sample_AtticObjectFound(other)
  if GetLOState(other) == 3 and GetLOState("clock") == 6 then ShowGuide("AtticWantsTheCubes") end
end
-- The code lock's name card has done its work once it marked the lock
-- done: nothing up here takes it, so it leaves the bar as the attic is
-- entered and the attic's pieces take the bar's first slots.
function Sample_NameCardUsed()
  if GetLOState("finamecardvic1") == 1004 then SetLOState("finamecardvic1", 1000) end
end
function Sample_CubeOpened(n)
  if GetLOState("gate_cube" .. n) == 3001 then return end
  PlayActionSound("puzzle_done", 1); SetLOState("gate_cube" .. n, 3001); MakeJournalPageAvailable("attic_cube" .. n)
end
-- A puzzle's pieces come to the player's bar (1004) the first time it
-- opens; pieces handed before, placed or back in the bar, stay as they are.
function Sample_HandToBar(...)
  for _, piece in ipairs({ ... }) do
    if GetLOState(piece) == 1002 then SetLOState(piece, 1004) end
  end
end
local attic = {
  -- Entered from the study by its door; the attic's timekeeper stays in its
  -- first record, so its one group lists all three objects.
  { item = A, items = { "list_lantern", "list_globe", "list_clock", "lantern", "globe", "clock",
                        "gate_cube1", "gate_cube2", "gate_cube3", "gate_cube4", "gate_cube5" },
    lua_callback_on_enter = "SetMusicPackage('study'); SetAdvHudStayDuration(600000); Sample_AtticEntered()",
    -- As in the study: what the bar holds (the puzzles' pieces) stays in
    -- sight up here, not hidden until the mouse finds it.
    lua_callback_on_first_render = "HandleAnimationSeek('AdvHud','visible'); HandleAnimation('AdvHud','pause')",
    lua_callback_on_empty = "Sample_AtticDone()",
    states = { { state = 3500 } } },
  { item = A .. "_timekeeper", items = { A }, states = { { state = 4001 }, { state = 5000 } } },
  { item = "attic_done", states = { { state = 4001 }, { state = 5000 } } },
  { item = "attic_told", states = { { state = 4001 }, { state = 5000 } } },
  -- The study's door to the attic stays shut until the second visit's
  -- objects are found: the objects themselves, as list lines never hold a
  -- gate back. The find that opens it does not leave the study empty: the
  -- open door leads on.
  { item = "gate_attic", items = { "ho_study_v2", "book", "candle" },
    states = { pic(3000, "ho_study_pr_atticdoor"), pic(3001, "ho_study_pr_atticdoor_done"),
               pic(6, "ho_study_pr_atticdoor_locked"), { state = 3 } } },
}
-- The lantern and the globe lie in sight from the start; the clock shows on
-- its beam once the five cubes stand open, and its line stays greyed until
-- then.
local cubes = { "gate_cube1", "gate_cube2", "gate_cube3", "gate_cube4", "gate_cube5" }
for _, o in ipairs({ { "lantern", "globe" }, { "globe", "lantern" }, { "clock" } }) do
  local name, other = o[1], o[2]
  attic[#attic + 1] = { item = "list_" .. name, items = { name }, show_in_ho_container = true,
                        states = { { state = 1001 }, { state = 1000 } } }
  local found = pic(1, A .. "_pr_" .. name, { sets = { set(A .. "_pr_" .. name, A) } })
  if other then found.callback = "Sample_AtticObjectFound('" .. other .. "')" end
  attic[#attic + 1] = { item = name, items = not other and cubes or nil,
                        states = { found, { state = 3 }, { state = 6 } } }
end
-- The pipes and the counters mark their own end in "<puzzle>_toggle".
for _, puzzle in ipairs({ "mg_waterpipes", "mg_counters" }) do
  attic[#attic + 1] = { item = puzzle .. "_toggle", states = { { state = 4001 }, { state = 5000 } } }
end
-- The clockwork's three axles and the three gears it hands to the bar.
for _, size in ipairs({ "", "small", "middle" }) do
  attic[#attic + 1] = { item = "mg_clockwork_gearplace" .. size, states = { { state = 5 }, { state = 2 }, { state = 6 } } }
  attic[#attic + 1] = { item = "mg_clockwork_gear" .. size,
                        states = { { state = 1002 }, { state = 1004 }, { state = 1003 }, { state = 1000 } } }
end
-- The viper pit's spouts (free 5, taken 2, refused 6), the two pipes it
-- hands to the bar, and the places whose water it switches (off 1, on 3).
local VP = "rg_viper_pit"
for _, s in ipairs({ "rs2", "rs1", "ls1", "ls2", "ls3" }) do
  attic[#attic + 1] = { item = VP .. "_" .. s, states = { { state = 5 }, { state = 2 }, { state = 6 } } }
end
for _, p in ipairs({ "pipesmall", "pipelarge" }) do
  attic[#attic + 1] = { item = VP .. "_" .. p,
                        states = { { state = 1002 }, { state = 1004 }, { state = 1003 }, { state = 1000 } } }
end
for _, w in ipairs({ "b", "c", "d", "f", "u", "ballc" }) do
  attic[#attic + 1] = { item = VP .. "_" .. w, states = { { state = 1 }, { state = 3 } } }
end
-- The jigsaw's end still marks it done, though no face shows it now.
attic[#attic + 1] = { item = "mg_jigsaw_done", states = { { state = 4001 }, { state = 5000 } } }
-- The scrolling puzzle: a parallax area over its five lanterns. The
-- run starts once the scene is drawn; each lantern found counts, on screen
-- too, and the fifth ends the puzzle. When the clock runs out, the lanterns
-- found drift again and a new run starts.
if not SampleScrolling then dofile("minigames/scrolling/scrolling_puzzle.lua") end
local SP = SampleScrolling.Name
local lanterns = {}
function Sample_LanternsFound()
  local found = 0
  for _, l in ipairs(SampleScrolling.Lanterns) do
    if GetLOState(SP .. "_" .. l[1]) == 3 then found = found + 1 end
  end
  return found
end
function Sample_ShowLanternCount()
  -- The finds replay as a profile loads, long before the puzzle is drawn.
  if DuringInit() then return end
  SetVSText(SP .. "_txt_count", 1, Localize("sample@scrolling@found") .. " " .. Sample_LanternsFound() .. " / " ..
            #SampleScrolling.Lanterns)
end
function Sample_LanternFound()
  Sample_ShowLanternCount()
  if Sample_LanternsFound() < #SampleScrolling.Lanterns then return end
  if GetLOState(SP .. "_done") ~= 5000 then
    SetLOState(SP .. "_done", 5000); DelayedLeaveBackFrom(SP)
  end
end
function Sample_LanternsTimeUp()
  if GetLOState(SP .. "_done") == 5000 then return end
  for _, l in ipairs(SampleScrolling.Lanterns) do SetLOState(SP .. "_" .. l[1], 1) end
  ShowGuide("LanternsTimeUp")
  ResetParalax(); StartScrollingPuzzle(); ShowGoParticle(); Sample_ShowLanternCount()
end
for _, l in ipairs(SampleScrolling.Lanterns) do
  local name = SP .. "_" .. l[1]
  lanterns[#lanterns + 1] = name
  attic[#attic + 1] = { item = name, states = { { state = 1, sets = { { asset = SP .. "_pr_" .. l[1], screen = SP } } },
                                                { state = 3, on_set_state_callback = "Sample_LanternFound()" },
                                                { state = 6 } } }
end
attic[#attic + 1] = { item = SP, items = lanterns, states = { { state = 3500, paralax = true } },
                      lua_callback_on_first_render = "StartScrollingPuzzle(); ShowGoParticle(); Sample_ShowLanternCount()" }
attic[#attic + 1] = { item = SP .. "_startplacement", states = { { state = 5 }, { state = 2 }, { state = 6 } } }
local atticConnections = { { from = "gate_attic", to = A } }
for n, puzzles in ipairs(SampleAttic.Cubes) do
  local cube = "ag_cube" .. n .. "_zoomin"
  attic[#attic + 1] = { item = "gate_cube" .. n,
    states = { { state = 3000, sets = { set(A .. "_pr_cube" .. n, A) } },
               { state = 3001, sets = { set(A .. "_pr_cube" .. n .. "open", A) } }, { state = 6 }, { state = 3 } } }
  attic[#attic + 1] = { item = cube, states = { { state = 3501 } } }
  atticConnections[#atticConnections + 1] = { from = "gate_cube" .. n, to = cube }
  for _, puzzle in ipairs(puzzles) do
    if not ({ mg_spotdiff = true, mg_jigsaw = true, mg_scrolling = true })[puzzle] then
      attic[#attic + 1] = { item = puzzle, states = { { state = puzzle == "ag_similar_zoomin" and 3501 or 3500 } } }
      -- The circuit waits to be started: it runs once it is drawn.
      if puzzle == "mg_circuit" then attic[#attic].lua_callback_on_first_render = "StartElectricalCircuit()" end
      -- The clockwork and the viper pit hand their pieces to the bar once
      -- drawn, however they were entered: from their face, or straight by
      -- the program's --start-surface, whose puzzle is built before the
      -- scene's states are. Handing opens nothing: the bar opens on them,
      -- or their instruction points at an empty bar.
      local pieces = ({ mg_clockwork = "'mg_clockwork_gearsmall', 'mg_clockwork_gearmiddle', 'mg_clockwork_gear'",
                        rg_viper_pit = "'rg_viper_pit_pipesmall', 'rg_viper_pit_pipelarge'" })[puzzle]
      if pieces then
        attic[#attic].lua_callback_on_first_render = "Sample_HandToBar(" .. pieces .. "); "
                                                     .. "HandleAnimationSeek('AdvHud','visible'); HandleAnimation('AdvHud','pause')"
      end
    end
    if SampleAttic.DoneItem(puzzle) == puzzle .. "_done" then
      attic[#attic + 1] = { item = puzzle .. "_done", states = { { state = 4001 }, { state = 5000 } } }
    end
  end
end

local blocks = {
  {
    LogicalItems = {
      -- The screens outside the scenes are areas too, so the player can be
      -- "in" them.
      { item = "ui_menu", states = { { state = 3500 } } },
      { item = "ui_journal", states = { { state = 3500 } } },
      -- The epilogue's movie, and the object of its visit (the story's
      -- third episode).
      { item = "ui_epilogue", states = { { state = 3500 } } },
      { item = "ui_epilogue_v3", states = { { state = 4001 }, { state = 5000 } } },

      -- The study: a hidden-object scene. The order of its list lines deals
      -- them to the visits in turn: cup and quill, then book and candle.
      {
        item = S,
        items = { "list_cup", "list_book", "list_quill", "list_candle",
                  "cup", "quill", "book", "candle", "key_a", "key_b",
                  "study_lock", "study_lamp", "gate_box",
                  "gate_board", "gate_jigsaw", "gate_spotdiff", "gate_codelock", "gate_attic" },
        lua_callback_on_empty_v1 = "Sample_EndVisit1()",
        lua_callback_on_empty_v2 = "Sample_EndVisit2()",
        states = { { state = 3500 } },
        -- On every entry: the study's music, and the inventory bar stays
        -- out for ten minutes.
        lua_callback_on_enter = "SetMusicPackage('study'); SetAdvHudStayDuration(600000)",
        -- Nothing else opens the inventory bar for what lies in it after a
        -- load or came in by script: open it once the study is drawn.
        lua_callback_on_first_render = "HandleAnimationSeek('AdvHud','visible'); HandleAnimation('AdvHud','pause')",
      },
      -- Counts the visits of the study; the flow completes it. Three records,
      -- two visits.
      {
        item = S .. "_timekeeper",
        items = { S },
        states = { { state = 4001 }, { state = 4002 }, { state = 5000 } },
      },
      -- The versions of the study: the second leaves 4001 when the second
      -- visit begins.
      { item = "ho_study_v1", states = { { state = 4001 }, { state = 5000 } } },
      { item = "ho_study_v2", states = { { state = 4001 }, { state = 5000 } } },

      -- The lines of the object list and the objects they collect.
      { item = "list_cup", items = { "cup" }, show_in_ho_container = true,
        states = { { state = 1001 }, { state = 1000 } } },
      { item = "list_book", items = { "book" }, show_in_ho_container = true,
        states = { { state = 1001 }, { state = 1000 } } },
      { item = "list_quill", items = { "quill" }, show_in_ho_container = true,
        states = { { state = 1001 }, { state = 1000 } } },
      { item = "list_candle", items = { "candle" }, show_in_ho_container = true,
        states = { { state = 1001 }, { state = 1000 } } },
      { item = "cup", states = { pic(1, "ho_study_pr_cup"), { state = 3 }, { state = 6 } } },
      { item = "quill", states = { pic(1, "ho_study_pr_quill"), { state = 3 }, { state = 6 } } },
      { item = "book", states = { pic(1, "ho_study_pr_book"), { state = 3 }, { state = 6 } } },
      { item = "candle", states = { pic(1, "ho_study_pr_candle"), { state = 3 }, { state = 6 } } },

      -- The key, found in two halves, opens the lock.
      { item = "key_a", states = { pic(1, "ho_study_pr_key_a"), { state = 3 }, { state = 6 } } },
      { item = "key_b", states = { pic(1, "ho_study_pr_key_b"), { state = 3 }, { state = 6 } } },
      { item = "inv_key", items = { "key_a", "key_b" },
        states = { { state = 1002 }, { state = 1004 }, { state = 1003 }, { state = 1000 } } },
      { item = "study_lock", items = { "inv_key" },
        states = { pic(5, "ho_study_pr_lock", { want_mouse_over = "use", callback = "Sample_LockClicked()" }),
                   pic(2, "ho_study_pr_lock_open"),
                   { state = 6 }, { state = 3 } } },

      -- The box on the desk opens once the lock is done and leads to its
      -- close-up, where the gem lies.
      { item = "gate_box", items = { "study_lock" }, interesting = true,
        states = { pic(3000, "ho_study_pr_box"), pic(3001, "ho_study_pr_box_open"), pic(6, "ho_study_pr_box"),
                   { state = 3 } } },
      { item = Z, items = { "gem" }, states = { { state = 3501 } } },
      { item = "gem", states = {
          { state = 1, sets = { set(Z .. "_pr_gem", Z) }, callback = "AddToJewels(100)" },
          { state = 3, on_set_state_callback = "SetLOState('gate_box', 3001)" },
          { state = 6 } } },

      -- The gate to the jigsaw, open from the start; the jigsaw's end script
      -- sets it to 3001, which lets the study count as empty.
      { item = "gate_jigsaw", states = { pic(3000, "ho_study_pr_jigsaw"), pic(3001, "ho_study_pr_jigsaw_done"),
                                         { state = 6 }, { state = 3 } } },
      { item = J, states = { { state = 3500 } } },
      -- The gate to spot the difference waits for the second visit.
      { item = "gate_spotdiff", items = { "ho_study_v2" },
        states = { pic(3000, "ho_study_pr_spotdiff"), pic(3001, "ho_study_pr_spotdiff_done"),
                   pic(6, "ho_study_pr_spotdiff_locked"), { state = 3 } } },
      { item = "mg_spotdiff", states = { { state = 3500 } } },

      -- The code lock on the wall waits for the second visit and opens as a
      -- close-up over the study. Its built-in code puts the name card into
      -- the inventory (1004), which marks the gate done, once: the card
      -- comes back to 1004 each time the mouse puts it back in the bar.
      -- Until then the card's guard keeps it out of the bar.
      { item = "gate_codelock", items = { "ho_study_v2" },
        states = { pic(3000, "ho_study_pr_codelock"), pic(3001, "ho_study_pr_codelock_done"),
                   pic(6, "ho_study_pr_codelock_locked"), { state = 3 } } },
      { item = "ag_codelock_zoomin", states = { { state = 3501 } } },
      { item = "finamecardvic1", items = { "codelock_reward_guard" },
        states = { { state = 1002 }, { state = 1004 }, { state = 1003 }, { state = 1000 } } },
      { item = "codelock_opened", items = { "finamecardvic1" }, custom_state_check = 1004,
        states = { { state = 4999 }, { state = 5000, on_set_state_callback = "SetLOState('gate_codelock', 3001)" } } },
      { item = "codelock_reward_guard", states = { { state = 4001 }, { state = 5000 } } },

      -- A lamp that hums while lit.
      {
        item = "study_lamp",
        states = {
          pic(2000, "ho_study_pr_lamp_off", { callback = "SetLOState('study_lamp', 2001)" }),
          pic(2001, "ho_study_pr_lamp_on", { looped_sound = "lamp_hum", sound_volume = 0.6,
                                             callback = "SetLOState('study_lamp', 2000)" }),
          { state = 3 }, { state = 6 },
        },
      },

      -- The jewel board: its gate waits for the second visit.
      { item = "gate_board", items = { "ho_study_v2" },
        states = { pic(3000, "ho_study_pr_board"), pic(3001, "ho_study_pr_board_done"),
                   pic(6, "ho_study_pr_board_locked"), { state = 3 } } },
      { item = "jb_study", states = { { state = 3500 } } },
      -- Set to 5000 by the board's win.
      { item = "jb_study_minigame", states = { { state = 4001 }, { state = 5000 } } },
    },
    SceneConnections = {
      { from = "gate_box", to = Z },
      { from = "gate_board", to = "jb_study" },
      { from = "gate_jigsaw", to = J },
      { from = "gate_spotdiff", to = "mg_spotdiff" },
      { from = "gate_codelock", to = "ag_codelock_zoomin" },
    },
    -- How loud the items' loops are in each area; silent elsewhere.
    SoundDistances = {
      {
        sound_name = "lamp_hum",
        areas = {
          { area_name = S, sound_volume = 0.6 },
          { area_name = Z, sound_volume = 0.15 },
        },
      },
    },
  },
}

-- After the game: the bonus menu's levels, each with the mark of its line
-- (5000 once played through) and the board's own end mark, its strategy
-- guide, and the developers' scene list.
local bonus = { { item = "ui_strategy_guide", states = { { state = 3500 } } },
                { item = "ui_scene_list", states = { { state = 3500 } } },
                { item = "jb_1_premium_minigame", states = { { state = 4001 }, { state = 5000 } } } }
for _, level in ipairs({ "mg_differences_1_premium", "mg_tangram_01_premium", "jb_1_premium" }) do
  bonus[#bonus + 1] = { item = level, states = { { state = 3500 } } }
  bonus[#bonus + 1] = { item = level .. "_done", states = { { state = 4001 }, { state = 5000 } } }
end
for _, item in ipairs(bonus) do table.insert(blocks[1].LogicalItems, item) end

-- The attic's items and ways join the study's block.
for _, item in ipairs(attic) do table.insert(blocks[1].LogicalItems, item) end
for _, way in ipairs(atticConnections) do table.insert(blocks[1].SceneConnections, way) end

-- Each puzzle says what it asks the first time a player opens it: its
-- guide (the puzzle's tooltips.lua) on the status line, once; the mark
-- "<puzzle>_howto" keeps that it was said. A guide waits for the scene to
-- be ready, which it is not yet at its first frame: half a second later.
-- The jigsaw says it on its own board, under the picture's caption, and
-- takes the line away once the picture is whole: no status line repeats it.
function Sample_HowTo(puzzle)
  if GetLOState(puzzle .. "_howto") == 5000 then return end
  SetLOState(puzzle .. "_howto", 5000); DelayShowGuide("HowTo_" .. puzzle, 500, puzzle)
end
local howTo = { "mg_spotdiff", "ag_codelock_zoomin", "mg_differences_1_premium", "mg_tangram_01_premium" }
for _, puzzles in ipairs(SampleAttic.Cubes) do
  for _, puzzle in ipairs(puzzles) do
    if puzzle ~= "mg_spotdiff" and puzzle ~= "mg_jigsaw" then howTo[#howTo + 1] = puzzle end
  end
end
local saysHowTo = {}
for _, puzzle in ipairs(howTo) do saysHowTo[puzzle] = true end
for _, item in ipairs(blocks[1].LogicalItems) do
  if saysHowTo[item.item] then
    local call = "Sample_HowTo('" .. item.item .. "')"
    local before = item.lua_callback_on_first_render
    item.lua_callback_on_first_render = before and (before .. "; " .. call) or call
  end
end
for _, puzzle in ipairs(howTo) do
  table.insert(blocks[1].LogicalItems, { item = puzzle .. "_howto", states = { { state = 4001 }, { state = 5000 } } })
end
return blocks
