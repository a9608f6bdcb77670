-- The sliding blocks' pictures: the tray, the orange screen-ID swatch, the
-- main block, four numbered blocks of two or three cells, and the two
-- layers the blocks are drawn on; tray and blocks drawn
-- (tools/sample_art/blocks.svg).
if not SampleAttic then dofile("scripts/attic.lua") end
local K = SampleKit
local n = "mg_blocks"
return { surface_items = K.Items({
  K.Sprite(n .. "_ef_back", "table.png", 0, 0, 0, 0, 1024, 768), K.Box(n .. "_ef_swatch", "orange", 0, 0, 16, 16),
  K.Sprite(n .. "_ef_tray", "blocks.png", 0, 0, 350, 200, 300, 300),
  K.Region(n .. "_rg_placedpartsrenderlayer", 0, 0, 4, 4),
  K.Sprite(n .. "_pr_mainblock", "blocks.png", 304, 0, 0, 0, 100, 50),
  K.Sprite(n .. "_pr_block1", "blocks.png", 408, 0, 0, 0, 50, 150),
  K.Sprite(n .. "_pr_block2", "blocks.png", 462, 0, 0, 0, 50, 100),
  K.Sprite(n .. "_pr_block3", "blocks.png", 304, 54, 0, 0, 100, 50),
  K.Sprite(n .. "_pr_block4", "blocks.png", 304, 108, 0, 0, 50, 100),
  K.Region(n .. "_rg_freepartsrenderlayer", 0, 0, 4, 4),
}, { { image = "table.png", width = 1024, height = 768 }, { image = "blocks.png", width = 512, height = 300 } }) }
