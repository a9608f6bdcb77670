-- The bonus board: the study's board drawn again, with a pink screen-ID
-- swatch (SampleKit.JewelBoard, tools/sample_art/jewelboard.svg).
return SampleKit.JewelBoard("jb_1_premium", "pink", "premium_content@dlc@jb_1_premium")
