-- The code lock's close-up wears the common border under its own title,
-- set 9 pixels lower than the common one: on the door's nameplate, which
-- lies whole below the frame's top edge (tools/sample_art/codelock.svg).
local border = dofile("gui/border/visual_item_surface.lua")
for _, text in ipairs(border.surface_texts.Items) do
  if text.name == "txtTitle" then
    text.text.text = "sample@border@codelock"
    text.text.y = text.text.y + 9
  end
end
return border
