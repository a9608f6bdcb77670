-- The board's pictures: a background with the green screen-ID swatch, the
-- 5 x 5 cell tiles (52 x 52, the top-left centred at (408,226), the middle
-- one at (512,330)), and the templates the board copies. The score template comes after the tiles:
-- its clones land just before it.
local K = SampleKit
local items = {
  K.Box("jb_study_ef_bg", "navy", 0, 0, 1024, 668),
  K.Box("jb_study_ef_swatch", "green", 0, 0, 16, 16),
}
for r = 1, 5 do
  for c = 1, 5 do
    items[#items + 1] = K.Box("jb_study_pr_blr" .. r .. "s" .. c, "dark", 382 + 52 * (c - 1), 200 + 52 * (r - 1), 52, 52)
  end
end
for _, t in ipairs({ { "jb_study_pr_policko", "grey", 52 }, { "jb_study_pr_goldtile", "yellow", 52 },
                     { "jb_study_ef_overshade", "black", 4 }, { "jb_study_ef_bonus1", "light", 52 },
                     { "jb_study_ef_bonus2", "light", 52 }, { "jb_study_ef_bonus3", "light", 52 },
                     { "jb_study_ef_preselect", "white", 56 } }) do
  items[#items + 1] = K.Box(t[1], t[2], 0, 0, t[3], t[3])
end
return {
  surface_items = K.Items(items),
  surface_texts = { Items = { K.Text("BlockScoreGained", "", 0, 0, 52, 52) } },
}
