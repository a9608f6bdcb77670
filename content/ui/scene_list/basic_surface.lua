-- The scene list's overlays and visits: a star right of the names of the
-- bonus levels, and the study entered in its second visit, where the attic
-- is open.
local star = { { AssetName = "scene_list_ef_overlaystar", PositionX = 52, PositionY = 0 } }
return { config = {
  OverlayAssets = { "scene_list_ef_overlaystar" },
  Modifications = { { SceneName = "mg_differences_1_premium", Overlays = star },
                    { SceneName = "mg_tangram_01_premium", Overlays = star },
                    { SceneName = "jb_1_premium", Overlays = star } },
  VisitMap = { { Scene = "ho_study", Visit = 2 } },
} }
