-- The bonus tangram's level: one figure, the seven pieces in two rows under
-- each other. Played after the game, from the bonus menu, whichever visit
-- the story ended in; its end marks its line done and goes back to the
-- title screen, which opens the bonus menu again.
local rows = { name = "rows" }
local kinds = { 0, 0, 1, 2, 3, 4, 4 }
local slots = { { 10, 100 }, { 70, 100 }, { 130, 100 }, { 190, 100 }, { 10, 160 }, { 70, 160 }, { 130, 160 } }
for j = 1, 7 do
  rows[j] = { piece_type = kinds[j], piece_orientation = 0, slot_x = slots[j][1], slot_y = slots[j][2] }
end
local visit = { lua_on_end = "SetLOState('mg_tangram_01_premium_done', 5000); PrecacheAndSwitchTo('ui_menu')" }
return { configuration_table = { solutions = { rows }, visit0 = visit, visit1 = visit, visit2 = visit, visit3 = visit } }
