-- The jigsaw's picture: the table (tools/sample_art/jigsaw.svg: dark wood,
-- green baize, the slot's sunk tray with its brass edge; the part, 64 a
-- side, is dealt with its middle from (100,100) to (924,514), so the cloth
-- and the texts below it leave it room wherever it lies), the teal screen-ID
-- swatch, the slot of the one part (its region has a picture, so that the
-- slot has a place and a centre), the part itself (the finished picture cut
-- out: a cottage in the hills; the scattering places it), the finished
-- picture on the slot, the two layers that mark where the placed and the
-- free parts are drawn (item-list order is draw order), the caption naming
-- the picture with the region every jigsaw fits it into, and under it how a
-- piece is laid and turned.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Sprite("mg_jigsaw_ef_bg", "jigsaw.png", 0, 0, 0, 0, 1024, 668),
    K.Box("mg_jigsaw_ef_swatch", "teal", 0, 0, 16, 16),
    K.Region("mg_jigsaw_rg_slot1", 480, 288, 64, 64),
    { name = "mg_jigsaw_pr_part1", image = { image = "part.png", x = 480, y = 288 } },
    K.Sprite("mg_jigsaw_pr_puzzlecompleted", "jigsaw.png", 0, 668, 480, 288, 64, 64),
    K.Region("mg_jigsaw_rg_placedpartsrenderlayer", 0, 0, 4, 4),
    K.Region("mg_jigsaw_rg_freepartsrenderlayer", 0, 0, 4, 4),
    K.Region("mg_baghdad_museum_rg_textregion", 312, 548, 400, 28),
  }, {
    { image = "part.png", width = 64, height = 64 },
    { image = "jigsaw.png", width = 1024, height = 732 },
  }),
  surface_texts = { Items = {
    K.Text("txtLetter", "sample@txt@letter", 312, 548, 400, 28),
    K.Text("txtTurnHint", "sample@txt@jigsaw_turn", 262, 576, 500, 22, { 0.95, 0.88, 0.66, 1 }, 16),
  } },
}
