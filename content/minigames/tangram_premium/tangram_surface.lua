-- The bonus tangram's level: a sailing boat, the whole square of seven
-- pieces, on the target's outline (tools/sample_art/tangram_premium_target.svg,
-- the mast's foot at (512,250) of the screen, 40 px to the small
-- triangle's leg). A piece's picture turns about its middle, which lies at
-- (slot_x + 261, slot_y + 111) when the piece is on its slot, by 45 degrees
-- anticlockwise a step from the way the pieces' sheet draws it. Each slot
-- is { kind, turn, slot_x, slot_y }: the sails (the large triangles, their
-- right angles at the mast's foot), then the hull's: the medium triangle
-- point down, the parallelogram at the bow, the square, and the small
-- triangles left of the square and at the stern. The boat in each way its
-- like triangles may be laid (SampleKit.TangramLevel).
-- Played after the game, from the bonus menu, whichever visit the story
-- ended in; its end marks its line done and goes back to the title screen,
-- which opens the bonus menu again.
if not SampleKit then dofile("scripts/kit.lua") end
local level = SampleKit.TangramLevel("boat", { { 0, 5, 231, 119 }, { 0, 3, 271, 119 }, { 1, 4, 231, 159 },
                                               { 2, 0, 191, 159 }, { 3, 0, 291, 159 }, { 4, 5, 261, 169 },
                                               { 4, 1, 321, 149 } })
local visit = { lua_on_end = "SetLOState('mg_tangram_01_premium_done', 5000); PrecacheAndSwitchTo('ui_menu')" }
for v = 0, 3 do level["visit" .. v] = visit end
return { configuration_table = level }
