-- The scrolling puzzle's clock: two minutes from the curtain's fade.
return { scrolling_settings = { scene_timer = 120000 } }
