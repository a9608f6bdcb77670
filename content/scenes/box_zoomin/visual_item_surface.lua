-- The box's inside, relative to the zoom-in's corner, drawn
-- (tools/sample_art/box_inside.svg): wooden walls round a velvet bed with
-- the gem's look-alikes in their hollows, the pink screen-ID swatch and the
-- gem, whose flat middle facet is cyan.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Sprite("ag_study_box_zoomin_ef_bg", "box.png", 0, 0, 0, 0, 500, 400),
    K.Box("ag_study_box_zoomin_ef_swatch", "pink", 0, 0, 16, 16),
    K.Sprite("ag_study_box_zoomin_pr_gem", "box.png", 504, 0, 218, 168, 64, 64),
  }, { { image = "box.png", width = 576, height = 400 } }),
}
