-- The menu's one drifting layer: the clouds, tiled across the screen.
return {
  paralax_maps = {
    vertical_movement = 0,
    background_layers = {
      { set = "ui_menu_ef_clouds", own_speed = 0.05, tiled = true, random_offset = false },
    },
  },
}
