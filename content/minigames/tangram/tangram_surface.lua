-- The tangram's level: a house, the whole square of seven pieces, on the
-- target's outline (tools/sample_art/tangram_target.svg, its middle, where
-- the eaves meet the ridge line, at (512,330) of the screen, 48 px to the
-- small triangle's leg). A piece's picture turns about its middle, which
-- lies at (slot_x + 261, slot_y + 111) when the piece is on its slot, by 45
-- degrees anticlockwise a step from the way the pieces' sheet draws it.
-- Each slot is { kind, turn, slot_x, slot_y }: the roof's halves (the large
-- triangles, their right angles under the ridge), then the body's: the
-- medium triangle against the left wall, the parallelogram under the
-- eaves, the square at the lower right and the small triangles at the
-- upper right and the lower left. The house in each way its like
-- triangles may be laid (SampleKit.TangramLevel).
if not SampleAttic then dofile("scripts/attic.lua") end
local level = SampleKit.TangramLevel("house", { { 0, 5, 227, 195 }, { 0, 3, 275, 195 }, { 1, 6, 227, 267 },
                                                { 2, 0, 251, 243 }, { 3, 0, 275, 291 }, { 4, 7, 287, 231 },
                                                { 4, 5, 239, 303 } })
level.visit2 = { lua_on_end = SampleAttic.End("mg_tangram") }
return { configuration_table = SampleAttic.EveryVisit(level) }
