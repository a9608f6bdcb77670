-- The dials' puzzle: two rings of six items round (512, 334), a marker
-- on every spoke (three inside, three outside) and the catalogue of all 54
-- items. Each marker compares the two items on its spoke, one on each ring;
-- its own range is both rings too (a range of one ring would always agree
-- with itself), so it reads green or red, never blue. Six markers to hold
-- at once leave few positions that hold them all; the game deals a start
-- at least three clicks from any of them.
local items = {}
for shape = 1, 3 do for color = 1, 3 do for number = 1, 2 do for pattern = 1, 3 do
  items[#items + 1] = { Set = "mg_dials_pr_item" .. #items, Shape = shape, Color = color, Number = number,
                        Pattern = pattern }
end end end end
return {
  config = {
    NumOfItemsOnCyrcle = 6,
    RotationStepLen = 300,
    Cyrcles = { { GraphicsSet = "mg_dials_pr_ring1", Rotation = 1, Radius = 60 },
                { GraphicsSet = "mg_dials_pr_ring2", Rotation = 2, Radius = 130 } },
    InnerMarkers = { CenterSet = "mg_dials_ef_centre", Radius = 20, MarkerSet = "mg_dials_pr_markerin",
                     ParcialCheckingRange = { 0, 1 }, Positions = { 0, 2, 4 } },
    OuterMarkers = { CenterSet = "mg_dials_ef_centre", Radius = 190, MarkerSet = "mg_dials_pr_markerout",
                     ParcialCheckingRange = { 0, 1 }, Positions = { 1, 3, 5 } },
    Items = items,
  },
}
