-- The text page: a wooden board in a brass rim, 500 wide
-- (tools/sample_art/dialog_textual.svg), with a green screen-ID swatch, the
-- caption's region at the top and the text's region below it; the code
-- measures the text and sizes the page from the background's region. The
-- board comes in three pieces that it stacks to that height: the top
-- (64 high) stays, the bottom (40 high) sits on the page's lower edge and
-- the middle stretches between. Their places here are only their first.
local K = SampleKit
-- The text runs down from the top of its box (centred across, align 1):
-- the code lays it out in a box far taller than the text and measures it.
local function TopText(name, x, y, w, h)
  local t = K.Text(name, "", x, y, w, h)
  t.text.align = 1
  return t
end
local function Piece(name, file, y, h) return K.Sprite(name, file, 0, 0, 0, y, 500, h) end
return { content_items = K.Items({
  Piece("textual_ef_paneltop", "panel_top.png", 0, 64),
  Piece("textual_ef_panelmiddle", "panel_middle.png", 64, 16),
  Piece("textual_ef_panelbottom", "panel_bottom.png", 260, 40),
  K.Box("textual_ef_swatch", "green", 0, 0, 16, 16),
  K.Region("textual_rg_bg", 0, 0, 500, 300),
  K.Region("textual_rg_caption", 20, 16, 460, 30),
  K.Region("textual_rg_textarea", 20, 60, 460, 200),
}, { { image = "panel_top.png", width = 500, height = 64 }, { image = "panel_middle.png", width = 500, height = 16 },
     { image = "panel_bottom.png", width = 500, height = 40 } }), content_texts = { Items = {
  K.Text("txtCaption", "", 20, 16, 460, 30),
  TopText("txtContent", 20, 60, 460, 200),
} } }
