-- The water pipes' pictures: the floor, the blue screen-ID swatch, the
-- hidden template of every piece kind and picture variant (a little larger
-- than the cells, so that neighbours overlap at their borders) and the
-- valve's region.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_waterpipes"
local items = { K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "blue", 0, 0, 16, 16) }
local function template(name, colour, size) items[#items + 1] = K.Box(n .. name, colour, 0, 0, size, size) end
for v = 0, 1 do template("_cl_pipemustrbigcorner" .. v, "red", 100) end
template("_cl_pipemustrscurve1", "green", 100)
template("_cl_pipemustrscurve2", "blue", 100)
for v = 0, 3 do template("_cl_pipemustrcorner" .. v, "yellow", 56) end
for v = 0, 5 do template("_cl_pipemustrstraight" .. v, "teal", 56) end
items[#items + 1] = K.Region(n .. "_rg_valveregion", 880, 560, 80, 80)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 } }) }
