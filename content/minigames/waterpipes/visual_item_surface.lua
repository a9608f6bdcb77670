-- The water pipes' pictures: the floor, the blue screen-ID swatch, the
-- plumbing round the board (supply, valve body, drain and basin), the
-- hidden template of every piece kind and picture variant (a little larger
-- than the cells, so that neighbours overlap at their borders) and of the
-- water in each kind's pipe, the
-- valve's region and its handwheel, which turns when the valve is pressed
-- (drawn: tools/sample_art/waterpipes.svg, waterpipes_plumbing.svg).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_waterpipes"
local items = { K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "blue", 0, 0, 16, 16),
                K.Sprite(n .. "_ef_plumbing", "plumbing.png", 0, 0, 240, 84, 784, 564) }
local function template(name, sx, sy, size) items[#items + 1] = K.Sprite(n .. name, "pipes.png", sx, sy, 0, 0, size, size) end
for v = 0, 1 do template("_cl_pipemustrbigcorner" .. v, 104 * v, 60, 100) end
template("_cl_pipemustrscurve1", 208, 60, 100)
template("_cl_pipemustrscurve2", 312, 60, 100)
for v = 0, 3 do template("_cl_pipemustrcorner" .. v, 336 + 56 * v, 0, 56) end
for v = 0, 5 do template("_cl_pipemustrstraight" .. v, 56 * v, 0, 56) end
-- The water in each kind's pipe, listed after the pieces so that it lies
-- over them.
template("_ef_watermustrstraight", 0, 164, 56)
template("_ef_watermustrcorner", 60, 164, 56)
template("_ef_watermustrbigcorner", 120, 164, 100)
template("_ef_watermustrscurve1", 224, 164, 100)
template("_ef_watermustrscurve2", 328, 164, 100)
-- The valve stands clear of the HUD's character panel (848,608).
items[#items + 1] = K.Region(n .. "_rg_valveregion", 880, 480, 80, 80)
items[#items + 1] = K.Sprite(n .. "_ef_valve", "pipes.png", 416, 60, 880, 480, 80, 80)
return { surface_items = K.Items(items, { { image = "table.png", width = 1024, height = 768 },
                                          { image = "pipes.png", width = 560, height = 264 },
                                          { image = "plumbing.png", width = 784, height = 564 } }),
         -- A quarter turn of the handwheel; the wheel looks the same after it.
         surface_items_animations = {
           { name = n .. "_ef_valve", type = "rotation", animation_name = "pipes_valve_rotate", animation_duration = 600,
             one_shot = true, paused = true, pivotx = 0, pivoty = 0, { time = 0, x = 0 }, { time = 600, x = 90 } },
         } }
