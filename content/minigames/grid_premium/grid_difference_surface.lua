-- The bonus grid puzzle, played from the bonus menu whichever visit the
-- story ended in: its end marks its line done and goes back to the title
-- screen, which opens the bonus menu again.
local visit = { lua_on_end = "SetLOState('mg_differences_1_premium_done', 5000); PrecacheAndSwitchTo('ui_menu')" }
return { configuration_table = { visit0 = visit, visit1 = visit, visit2 = visit, visit3 = visit } }
