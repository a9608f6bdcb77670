-- Asset lists of the sample. Each list names folders (and files) below
-- assets/ whose assets are created and queued for loading together, and held
-- until the list is unloaded. An animation's own sheet is left to the
-- animation, which loads it itself.
sample = {
    "anims/",
    "images/",
}
