-- The red jewel: one 48 x 48 picture in a set named after the kind.
return {
  Textures = { { image = "red.png", width = 48, height = 48 } },
  Items = { { name = "jewel_red", image = { image = "red.png" } } },
}
