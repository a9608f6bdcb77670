-- The text page: a 500 x 300 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_textual.svg) with a green screen-ID swatch, the
-- caption's region at the top and the text's region below it; the code
-- measures the text and sizes the page from the background's region.
local K = SampleKit
return { content_items = K.Items({
  K.Sprite("textual_ef_panel", "panel.png", 0, 0, 0, 0, 500, 300),
  K.Box("textual_ef_swatch", "green", 0, 0, 16, 16),
  K.Region("textual_rg_bg", 0, 0, 500, 300),
  K.Region("textual_rg_caption", 20, 16, 460, 30),
  K.Region("textual_rg_textarea", 20, 60, 460, 200),
}, { { image = "panel.png", width = 500, height = 300 } }), content_texts = { Items = {
  K.Text("txtCaption", "", 20, 16, 460, 30),
  K.Text("txtContent", "", 20, 60, 460, 200),
} } }
