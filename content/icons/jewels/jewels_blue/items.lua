-- The blue jewel: one 48 x 48 picture in a set named after the kind.
return {
  Textures = { { image = "blue.png", width = 48, height = 48 } },
  Items = { { name = "jewel_blue", image = { image = "blue.png" } } },
}
