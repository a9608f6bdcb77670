-- The twins' close-up wears the common border under its own title.
local border = dofile("gui/border/visual_item_surface.lua")
for _, text in ipairs(border.surface_texts.Items) do
  if text.name == "txtTitle" then text.text.text = "sample@border@similar" end
end
return border
