-- The box's inside, relative to the zoom-in's corner: a brown bottom, the
-- pink screen-ID swatch and the gem.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("ag_study_box_zoomin_ef_bg", "brown", 0, 0, 500, 400),
    K.Box("ag_study_box_zoomin_ef_swatch", "pink", 0, 0, 16, 16),
    K.Box("ag_study_box_zoomin_pr_gem", "cyan", 218, 168, 64, 64),
  }),
}
