-- Under the movie: a black field with the movie's own corner swatch, the
-- screen's ID colour. The game draws nothing while the movie shows; this is
-- what a run without a player shows of the epilogue on its way out.
local K = SampleKit
local items = {
  K.Box("ui_epilogue_ef_background", "black", 0, 0, 1024, 768),
  K.Sprite("ui_epilogue_ef_swatch", "swatch.png", 0, 0, 0, 0, 16, 16),
}
return { surface_items = K.Items(items, { { image = "swatch.png", width = 16, height = 16 } }) }
