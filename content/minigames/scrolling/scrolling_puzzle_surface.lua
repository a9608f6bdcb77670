-- The scrolling puzzle's clock: two minutes from the curtain's fade. When
-- it runs out the lanterns found drift again and the run starts afresh
-- (scripts/global_lo_script.lua); the HUD's Back leaves at any time.
return { scrolling_settings = { scene_timer = 120000, lua_on_time_up = "Sample_LanternsTimeUp()" } }
