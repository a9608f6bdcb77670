-- The message box: a 480 x 240 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_info.svg) with a cyan screen-ID swatch, the
-- caption's region at the top and the text's region below it. The code
-- measures the text and sizes the dialog from the background's region, so
-- the panel stands for the box at its usual size.
local K = SampleKit
return { content_items = K.Items({
  K.Sprite("info_ef_panel", "panel.png", 0, 0, 0, 0, 480, 240),
  K.Box("info_ef_swatch", "cyan", 0, 0, 16, 16),
  K.Region("info_rg_bg", 0, 0, 480, 240),
  K.Region("info_rg_caption", 20, 16, 440, 30),
  K.Region("info_rg_contentarea", 20, 60, 440, 120),
}, { { image = "panel.png", width = 480, height = 240 } }), content_texts = { Items = {
  K.Text("txtCaption", "", 20, 16, 440, 30),
  K.Text("txtContent", "", 20, 60, 440, 120),
} } }
