-- The attic of "The Study": what its scene, its five cubes and the puzzles
-- behind the cubes' faces share. Run once in the window manager's state by
-- the data files that use it:
--   if not SampleAttic then dofile("scripts/attic.lua") end
-- Each cube holds three puzzles; a face enters its puzzle, and a puzzle won
-- (or skipped) sets its item "<puzzle>_done" to 5000, which the face shows.
-- The study's own spot the difference is on a face too: played in the
-- study, its face shows it done.
if not SampleKit then dofile("scripts/kit.lua") end
SampleAttic = {}

-- The cubes in the order they stand in the attic, each with its puzzles on
-- the faces up, left and right.
SampleAttic.Cubes = {
  { "mg_arrows", "mg_circuit", "mg_cards" },
  { "mg_tangram", "mg_waterpipes", "mg_counters" },
  { "mg_scrolling", "mg_molecule", "mg_blocks" },
  { "mg_dials", "mg_grid", "mg_clockwork" },
  { "rg_viper_pit", "ag_similar_zoomin", "mg_spotdiff" },
}

-- A puzzle's configuration with its visit-2 level standing for every visit:
-- the attic opens in visit 2, but the developer starts and the scene list
-- enter its puzzles in whatever visit the story is in.
function SampleAttic.EveryVisit(configuration)
  for visit = 0, 3 do
    local key = "visit" .. visit
    configuration[key] = configuration[key] or configuration.visit2
  end
  return configuration
end

-- The circuit's board, five cells of 69 a side, its top-left corner placed
-- so that it lies in the middle of the table's panel (112,84 to 912,584).
SampleAttic.CircuitBoard = { left = 512 - 172, top = 334 - 172 }

-- The end script of a puzzle behind a face: its item done, then back.
function SampleAttic.End(puzzle)
  return "SetLOState('" .. puzzle .. "_done', 5000); DelayedLeaveBackFrom('" .. puzzle .. "')"
end

-- The item a puzzle's face shows done at 5000: the counters mark their own
-- end in "<puzzle>_toggle", the others run their end script.
function SampleAttic.DoneItem(puzzle)
  if puzzle == "mg_counters" then return "mg_counters_toggle" end
  return puzzle .. "_done"
end

-- Where cube n stands in the attic (its picture's top-left corner).
function SampleAttic.CubeAt(n)
  local spots = { { 96, 380 }, { 282, 420 }, { 452, 372 }, { 640, 420 }, { 812, 380 } }
  return spots[n][1], spots[n][2]
end

-- A cube close up: the zoom-in slot at 262,134, 500 x 400, framed by the
-- border. Its three faces are buttons (normal, pressed, lit), each with a
-- lamp that is red while its puzzle is open and green once it is done, and
-- a mark of its puzzle; the lid shows open once all three are done. All drawn on the cube's sheet
-- (tools/sample_art/attic_cube.svg); the yellow screen-ID swatch stays a
-- box at the corner.
local FACES = { up = { 170, 60 }, left = { 70, 200 }, right = { 270, 200 } }
local ORDER = { "up", "left", "right" }
function SampleAttic.CubeItems(n)
  local K, p = SampleKit, "ag_cube" .. n .. "_zoomin"
  local items = { K.Sprite(p .. "_ef_bg", "cube.png", 0, 0, 0, 0, 500, 400),
                  K.Box(p .. "_ef_swatch", "yellow", 0, 0, 16, 16),
                  K.Sprite(p .. "_pr_lid", "cube.png", 0, 528, 150, 27, 200, 24),
                  K.Sprite(p .. "_pr_lidopen", "cube.png", 204, 528, 150, 27, 200, 24) }
  for _, face in ipairs(ORDER) do
    local x, y = FACES[face][1], FACES[face][2]
    items[#items + 1] = K.Sprite(p .. "_pr_" .. face, "cube.png", 0, 404, x, y, 160, 120)
    items[#items + 1] = K.Sprite(p .. "_pr_" .. face .. "cl", "cube.png", 164, 404, x, y, 160, 120)
    items[#items + 1] = K.Sprite(p .. "_pr_" .. face .. "mo", "cube.png", 328, 404, x, y, 160, 120)
    items[#items + 1] = K.Sprite(p .. "_ef_" .. face .. "open", "cube.png", 0, 556, x + 64, y + 130, 32, 12)
    items[#items + 1] = K.Sprite(p .. "_ef_" .. face .. "done", "cube.png", 36, 556, x + 64, y + 130, 32, 12)
  end
  -- Each face's mark, a medallion showing its puzzle over the face's
  -- rosette (tools/sample_art/attic_marks.svg, the cube's row in its root's
  -- marks.png): after the faces, so it shows whatever the face's state.
  for i, face in ipairs(ORDER) do
    local x, y = FACES[face][1], FACES[face][2]
    items[#items + 1] = K.Sprite(p .. "_ef_" .. face .. "mark", "marks.png", 80 * (i - 1), 0, x + 40, y + 20, 80, 80)
  end
  return { surface_items = K.Items(items, { { image = "cube.png", width = 512, height = 572 },
                                            { image = "marks.png", width = 240, height = 80 } }) }
end

-- The screen centre of a face of a cube close up.
function SampleAttic.FaceCentre(face)
  return 262 + FACES[face][1] + 80, 134 + FACES[face][2] + 60
end

function SampleAttic.CubeConfiguration(n)
  local p = "ag_cube" .. n .. "_zoomin"
  -- The open lid is hidden at every opening until the three are done: it
  -- opens with the box the first time and stays open after, drawn over the
  -- shut lid, which no face's list holds: each face's lists follow that
  -- face alone, and the last face would decide for all three.
  local t = { opened_box_sets = { p .. "_pr_lidopen" }, hide_sets = { p .. "_pr_lidopen" },
              -- A chime and the cube's line in the journal, once.
              lua_on_end = "Sample_CubeOpened(" .. n .. ")" }
  for i, face in ipairs(ORDER) do
    local puzzle = SampleAttic.Cubes[n][i]
    t[face .. "_button_set"] = p .. "_pr_" .. face
    t[face .. "_button_item"] = SampleAttic.DoneItem(puzzle)
    t[face .. "_button_minigame"] = puzzle
    t[face .. "_button_incomplete_sets"] = { p .. "_ef_" .. face .. "open" }
    t[face .. "_button_complete_sets"] = { p .. "_ef_" .. face .. "done" }
  end
  return { configuration_table = t }
end
