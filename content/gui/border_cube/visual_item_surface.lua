-- The attic cubes' close-ups wear the common border under their own title.
local border = dofile("gui/border/visual_item_surface.lua")
for _, text in ipairs(border.surface_texts.Items) do
  if text.name == "txtTitle" then text.text.text = "sample@border@cube" end
end
return border
