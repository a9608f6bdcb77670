-- The two pictures side by side, drawn (tools/sample_art/spotdiff.svg): the
-- same corner of the study on both (window, shelf, desk and lamp: one
-- picture drawn twice), and at two places an object that differs. Every
-- digit of a difference set's name is part of its number, so no other name
-- here holds one. Difference 1 is a yellow vase on side A where side B has a
-- blue one, difference 2 a blue book on side A where side B has a green one;
-- the regions over them catch the clicks (hidden, they still do), the red
-- rings show what was found. On the frame's rail below the pictures, the
-- line that says how many to find and the count beside it stand above the
-- status line, where the instruction shows, and left of the HUD's
-- portraits.
local K = SampleKit
local function Cut(name, sx, sy, x, y, w, h) return K.Sprite(name, "spotdiff.png", sx, sy, x, y, w, h) end
local items = {
  Cut("spot_ef_sidea", 0, 0, 0, 0, 512, 668),
  Cut("spot_ef_sideb", 0, 0, 512, 0, 512, 668),
  K.Box("spot_ef_swatch", "purple", 0, 0, 16, 16),
}
-- Cells of what differs.
local OBJECTS = { yellowvase = 512, bluevase = 576, bluebook = 640, greenbook = 704 }
local function Difference(n, x, y, objectA, objectB)
  local p = "spot_pr_difference" .. n
  items[#items + 1] = K.Region(p .. "aregion", x, y, 80, 80)
  items[#items + 1] = K.Region(p .. "bregion", x + 512, y, 80, 80)
  items[#items + 1] = Cut(p .. "aobject", OBJECTS[objectA], 0, x + 10, y + 10, 60, 60)
  items[#items + 1] = Cut(p .. "bobject", OBJECTS[objectB], 0, x + 522, y + 10, 60, 60)
  items[#items + 1] = Cut(p .. "atarget", 768, 0, x, y, 80, 80)
  items[#items + 1] = Cut(p .. "btarget", 768, 0, x + 512, y, 80, 80)
end
Difference(1, 150, 200, "yellowvase", "bluevase")
Difference(2, 300, 420, "bluebook", "greenbook")
local CREAM = { 0.96, 0.92, 0.83, 1 }
return {
  surface_items = K.Items(items, { { image = "spotdiff.png", width = 1024, height = 668 } }),
  surface_texts = { Items = {
    K.Text("txtTotal", "sample@txt@spot_total", 262, 596, 300, 24, CREAM),
    K.Text("txtStatus", "", 562, 596, 100, 24, CREAM),
  } },
}
