-- The bonus board's pictures, the study board's drawn again
-- (tools/sample_art/jewelboard.svg): the desk with the board's tray in its
-- frame and the pink screen-ID swatch, the
-- 5 x 5 cell tiles (52 x 52 slabs of grey stone, the top-left centred at
-- (408,226), the middle one at (512,330)), and the templates the board
-- copies: the tile, the gold tile of a won cell, the selection's brass
-- ring. The ice covers are drawn where the clear 4 x 4 overshade anchor
-- stands in the draw list; the shape bonus's previews follow the mouse
-- while the bonus is held. The score template comes after the tiles: its
-- clones land just before it.
local K = SampleKit
local sheet = { image = "board.png", width = 1024, height = 892 }
local items = {
  K.Sprite("jb_1_premium_ef_bg", "board.png", 0, 0, 0, 0, 1024, 668),
  K.Box("jb_1_premium_ef_swatch", "pink", 0, 0, 16, 16),
}
for r = 1, 5 do
  for c = 1, 5 do
    items[#items + 1] = K.Sprite("jb_1_premium_pr_blr" .. r .. "s" .. c, "board.png", 0, 672,
                                 382 + 52 * (c - 1), 200 + 52 * (r - 1), 52, 52)
  end
end
items[#items + 1] = K.Sprite("jb_1_premium_pr_policko", "board.png", 0, 672, 0, 0, 52, 52)
items[#items + 1] = K.Sprite("jb_1_premium_pr_goldtile", "board.png", 56, 672, 0, 0, 52, 52)
items[#items + 1] = K.Sprite("jb_1_premium_ef_overshade", "board.png", 172, 672, 0, 0, 4, 4)
for n = 1, 3 do
  items[#items + 1] = K.Sprite("jb_1_premium_ef_bonus" .. n, "board.png", 160 * (n - 1), 732, 0, 0, 156, 156)
end
items[#items + 1] = K.Sprite("jb_1_premium_ef_preselect", "board.png", 112, 672, 0, 0, 56, 56)
return {
  surface_items = K.Items(items, { sheet }),
  surface_texts = { Items = { K.Text("BlockScoreGained", "", 0, 0, 52, 52) } },
}
