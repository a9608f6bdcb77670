-- The arrows' pictures: the table, the purple screen-ID swatch, the board
-- and the pattern's card (tools/sample_art/arrows_board.svg), a piece's
-- half for every arrow code and its miniature on the pattern, the two
-- layers the pieces are drawn on and the tutorial's marks.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_arrows"
local items = { K.Sprite(n .. "_ef_bg", "table.png", 0, 0, 0, 0, 1024, 668), K.Box(n .. "_ef_swatch", "purple", 0, 0, 16, 16),
                -- The level's board, its cells from (600,284) (the level
                -- names it as its relief), and the pattern's card round the
                -- miniatures from (625,180).
                K.Sprite(n .. "_pr_relief", "relief.png", 0, 0, 584, 268, 132, 132),
                K.Sprite(n .. "_ef_patterncard", "relief.png", 136, 0, 615, 170, 70, 70) }
-- Each code's tile: red, yellow, green, blue, the arrow right, up, left,
-- down (tools/sample_art/arrows.svg).
for code = 0, 3 do
  items[#items + 1] = K.Sprite(n .. "_pr_piece" .. code, "arrows.png", 50 * code, 0, 0, 0, 50, 50)
  items[#items + 1] = K.Sprite(n .. "_pr_smallpiece" .. code, "arrows.png", 25 * code, 54, 0, 0, 25, 25)
end
items[#items + 1] = K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4)
-- The tutorial's two marks, centred on the halves it shows, clear in the
-- middle: brass corners with a badge of four arrows round a loose piece to
-- move, red corners with a badge of a turning arrow round the half of the
-- piece the first deal lays on the board the wrong way round. Each goes
-- once its piece is taken.
items[#items + 1] = K.Sprite("mg_secret_cave_rg_tutorialonepiece", "relief.png", 0, 140, 0, 0, 70, 70)
items[#items + 1] = K.Sprite("mg_secret_cave_rg_tutorialwrongitem", "relief.png", 74, 140, 0, 0, 70, 70)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "arrows.png", width = 200, height = 80 },
                                          { image = "relief.png", width = 216, height = 216 } }) }
