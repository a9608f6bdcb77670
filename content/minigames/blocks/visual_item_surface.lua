-- The sliding blocks' pictures: the tray, the orange screen-ID swatch, the
-- main block, four numbered blocks of two or three cells, and the two
-- layers the blocks are drawn on.
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_blocks"
return { surface_items = K.Items({
  K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "orange", 0, 0, 16, 16),
  K.Box(n .. "_ef_tray", "brown", 350, 200, 300, 300),
  K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4),
  K.Box(n .. "_pr_mainblock", "red", 0, 0, 100, 50),
  K.Box(n .. "_pr_block1", "yellow", 0, 0, 50, 150),
  K.Box(n .. "_pr_block2", "green", 0, 0, 50, 100),
  K.Box(n .. "_pr_block3", "blue", 0, 0, 100, 50),
  K.Box(n .. "_pr_block4", "teal", 0, 0, 50, 100),
  K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4),
}, { { image = "table.png", width = 1024, height = 768 } }) }
