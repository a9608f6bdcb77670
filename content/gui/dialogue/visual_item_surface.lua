-- The dialogue surface: only its background, the half-transparent black
-- swatch that the surface tiles over itself under a modal dialog.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("dialogue_pr_background", "black", 0, 0, 16, 16),
  }),
}
