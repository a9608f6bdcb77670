-- The study's board, with its green screen-ID swatch (drawn by
-- SampleKit.JewelBoard from tools/sample_art/jewelboard.svg).
return SampleKit.JewelBoard("jb_study", "green", "sample@board@title")
