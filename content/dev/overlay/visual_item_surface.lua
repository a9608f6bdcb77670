-- The overlay surface: its screen-ID swatch at its own top-left corner over
-- a dark panel. Positions are relative to the surface.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("overlay_pr_panel", "dark", 0, 0, 300, 200),
    K.Box("overlay_pr_id", "purple", 0, 0, 16, 16),
  }),
}
