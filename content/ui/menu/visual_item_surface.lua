-- The main menu's screen: a navy background with its cyan screen-ID swatch.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("ui_menu_ef_background", "navy", 0, 0, 1024, 768),
    K.Box("ui_menu_ef_swatch", "cyan", 0, 0, 16, 16),
  }),
}
