-- The message box: a wooden board in a brass rim, 480 wide
-- (tools/sample_art/dialog_info.svg), with a cyan screen-ID swatch, the
-- caption's region at the top and the text's region below it. The code
-- measures the text and sizes the dialog from the background's region; the
-- board comes in three pieces that it stacks to that height: the top
-- (64 high) stays, the bottom (40 high) sits on the dialog's lower edge and
-- the middle stretches between. Their places here are only their first.
local K = SampleKit
-- The text runs down from the top of its box (centred across, align 1):
-- the code lays it out in a box far taller than the text and measures it.
local function TopText(name, x, y, w, h)
  local t = K.Text(name, "", x, y, w, h)
  t.text.align = 1
  return t
end
local function Piece(name, file, y, h) return K.Sprite(name, file, 0, 0, 0, y, 480, h) end
return { content_items = K.Items({
  Piece("info_ef_paneltop", "panel_top.png", 0, 64),
  Piece("info_ef_panelmiddle", "panel_middle.png", 64, 16),
  Piece("info_ef_panelbottom", "panel_bottom.png", 200, 40),
  K.Box("info_ef_swatch", "cyan", 0, 0, 16, 16),
  K.Region("info_rg_bg", 0, 0, 480, 240),
  K.Region("info_rg_caption", 20, 16, 440, 30),
  -- The code sets the text 30 px right of the area's left, beside an
  -- icon; the sample's boxes have none, so the area starts 30 px left of
  -- the text's box, which then has the caption's margins, 20 px each side.
  K.Region("info_rg_contentarea", -10, 60, 470, 120),
}, { { image = "panel_top.png", width = 480, height = 64 }, { image = "panel_middle.png", width = 480, height = 16 },
     { image = "panel_bottom.png", width = 480, height = 40 } }), content_texts = { Items = {
  K.Text("txtCaption", "", 20, 16, 440, 30),
  TopText("txtContent", 20, 60, 440, 120),
} } }
