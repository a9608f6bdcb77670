-- The study's pictures, drawn from tools/sample_art (study_room.svg,
-- study_objects.svg, study_gates.svg); the scene's logical items show and
-- hide them and take their clicks, which land where a picture's alpha is
-- opaque. The room is the background; over it the look-alike clutter
-- ("_ef_decoy_<kind><n>": never clickable), the four pictures on the wall
-- that lead to the puzzles, the padlock, the box, the objects to find and the
-- lamp. The orange swatch at the top-left is the screen's ID.
local K = SampleKit
local function Object(name, sx, sy, x, y, w, h) return K.Sprite(name, "objects.png", sx, sy, x, y, w, h) end
local function Gate(name, column, row, x, y) return K.Sprite(name, "gates.png", 128 * column, 96 * row, x, y, 120, 90) end

-- Sheet cells of the clutter, and where each piece lies in the room.
local CELLS = {
  mug = { 384, 0, 64, 64 }, teacup = { 448, 0, 64, 64 }, jug = { 0, 64, 64, 64 },
  feather = { 64, 64, 64, 64 }, pen = { 128, 64, 64, 64 }, curl = { 192, 64, 64, 64 },
  redbook = { 256, 64, 64, 64 }, greenbook = { 320, 64, 64, 64 }, ledger = { 384, 64, 64, 64 },
  candlestick = { 448, 64, 64, 64 }, stub = { 0, 128, 64, 64 }, bottle = { 64, 128, 64, 64 },
  silverkey = { 128, 128, 48, 48 }, shadowkey = { 192, 128, 48, 48 }, ironkey = { 256, 128, 48, 48 },
}
local DECOYS = {
  { "cup", "mug", 202, 226 }, { "cup", "teacup", 500, 480 }, { "cup", "jug", 692, 322 }, { "cup", "mug", 446, 114 },
  { "quill", "feather", 330, 598 }, { "quill", "pen", 662, 488 }, { "quill", "curl", 200, 368 },
  { "book", "redbook", 420, 496 }, { "book", "greenbook", 848, 300 }, { "book", "ledger", 20, 590 },
  { "candle", "candlestick", 520, 114 }, { "candle", "stub", 626, 322 }, { "candle", "bottle", 262, 140 },
  { "key", "silverkey", 580, 506 }, { "key", "shadowkey", 480, 610 }, { "key", "ironkey", 176, 612 },
  { "key", "silverkey", 760, 626 },
}

local items = {
  { name = "ho_study_ef_bg", image = { image = "room.png", x = 0, y = 0 } },
  K.Box("ho_study_ef_swatch", "orange", 0, 0, 16, 16),
}
local count = {}
for _, d in ipairs(DECOYS) do
  count[d[1]] = (count[d[1]] or 0) + 1
  local c = CELLS[d[2]]
  items[#items + 1] = Object("ho_study_ef_decoy_" .. d[1] .. count[d[1]], c[1], c[2], d[3], d[4], c[3], c[4])
end
for _, p in ipairs({
  Gate("ho_study_pr_jigsaw", 0, 0, 60, 120), Gate("ho_study_pr_jigsaw_done", 0, 1, 60, 120),
  Gate("ho_study_pr_spotdiff", 1, 0, 320, 120), Gate("ho_study_pr_spotdiff_done", 1, 1, 320, 120),
  Gate("ho_study_pr_spotdiff_locked", 1, 2, 320, 120),
  Gate("ho_study_pr_board", 2, 0, 600, 120), Gate("ho_study_pr_board_done", 2, 1, 600, 120),
  Gate("ho_study_pr_board_locked", 2, 2, 600, 120),
  Gate("ho_study_pr_codelock", 3, 0, 850, 120), Gate("ho_study_pr_codelock_done", 3, 1, 850, 120),
  Gate("ho_study_pr_codelock_locked", 3, 2, 850, 120),
  Object("ho_study_pr_lock", 0, 192, 470, 220, 80, 80),
  Object("ho_study_pr_lock_open", 96, 192, 470, 220, 80, 80),
  Object("ho_study_pr_box", 192, 192, 460, 330, 100, 60),
  Object("ho_study_pr_box_open", 304, 192, 460, 330, 100, 60),
  Object("ho_study_pr_cup", 0, 0, 200, 300, 64, 64),
  Object("ho_study_pr_quill", 64, 0, 600, 420, 64, 64),
  Object("ho_study_pr_book", 128, 0, 350, 500, 64, 64),
  Object("ho_study_pr_candle", 192, 0, 780, 300, 64, 64),
  Object("ho_study_pr_key_a", 256, 0, 120, 560, 48, 48),
  Object("ho_study_pr_key_b", 320, 0, 880, 560, 48, 48),
  Object("ho_study_pr_lamp_off", 0, 288, 40, 380, 60, 100),
  Object("ho_study_pr_lamp_on", 64, 288, 40, 380, 60, 100),
  -- The low door to the attic stairs, on the right: shut until the second
  -- visit's list is done, then ajar; done once the attic is.
  K.Sprite("ho_study_pr_atticdoor_locked", "door.png", 0, 0, 956, 400, 60, 170),
  K.Sprite("ho_study_pr_atticdoor", "door.png", 60, 0, 956, 400, 60, 170),
  K.Sprite("ho_study_pr_atticdoor_done", "door.png", 120, 0, 956, 400, 60, 170),
}) do items[#items + 1] = p end

return {
  surface_items = K.Items(items, {
    { image = "room.png", width = 1024, height = 668 },
    { image = "objects.png", width = 512, height = 512 },
    { image = "gates.png", width = 512, height = 288 },
    { image = "door.png", width = 180, height = 170 },
  }),
  sound = { { name = "study_ambience", variants = { { probability = 1, sound_file = "sounds/ambience_loop.ogg" } },
              looped = true, minimal_volume = 0.3, maximal_volume = 0.3 } },
}
