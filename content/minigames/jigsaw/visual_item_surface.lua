-- The jigsaw's picture: a dark back, the teal screen-ID swatch, the slot of
-- the one part (its region has a picture, so that the slot has a place and a
-- centre) with its light outline, the part itself (the scattering places it), the finished picture
-- on the slot, the two layers that mark where the placed and the free parts
-- are drawn (item-list order is draw order), and the letter's text with the
-- region every jigsaw fits it into.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("mg_jigsaw_ef_bg", "dark", 0, 0, 1024, 668),
    K.Box("mg_jigsaw_ef_swatch", "teal", 0, 0, 16, 16),
    K.Region("mg_jigsaw_rg_slot1", 448, 256, 128, 128),
    -- The slot's outline, so that the player sees where the part goes.
    K.Box("mg_jigsaw_ef_outlinetop", "light", 444, 252, 136, 4),
    K.Box("mg_jigsaw_ef_outlinebottom", "light", 444, 384, 136, 4),
    K.Box("mg_jigsaw_ef_outlineleft", "light", 444, 256, 4, 128),
    K.Box("mg_jigsaw_ef_outlineright", "light", 576, 256, 4, 128),
    { name = "mg_jigsaw_pr_part1", image = { image = "part.png", x = 448, y = 256 } },
    { name = "mg_jigsaw_pr_puzzlecompleted", image = { image = "done.png", x = 448, y = 256 } },
    K.Region("mg_jigsaw_rg_placedpartsrenderlayer", 0, 0, 4, 4),
    K.Region("mg_jigsaw_rg_freepartsrenderlayer", 0, 0, 4, 4),
    K.Region("mg_baghdad_museum_rg_textregion", 312, 600, 400, 40),
  }, {
    { image = "part.png", width = 128, height = 128 },
    { image = "done.png", width = 128, height = 128 },
  }),
  surface_texts = { Items = {
    K.Text("txtLetter", "sample@txt@letter", 312, 600, 400, 40),
  } },
}
