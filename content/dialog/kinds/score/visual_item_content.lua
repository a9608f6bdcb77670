-- The high scores: a 500 x 400 panel (a wooden board in a brass rim,
-- tools/sample_art/dialog_score.svg) with a white swatch; the four
-- column regions on the heading line at y 44, below the border's header
-- (place 20..80, name 90..290, score 300..410, act 420..480) with their
-- headings; the rows' two wooden backgrounds and the brass bottom line,
-- each 460 wide. The code draws ten rows of 30 below the headings and the
-- line under the last.
-- Centred, the panel stands at (262,184).
local K = SampleKit
local columns = {
  { "score_rg_titleindex", "txtScoreColRank", "sample@txt@score_rank", 20, 60 },
  { "score_rg_titlename", "txtScoreColName", "sample@txt@score_name", 90, 200 },
  { "score_rg_titlescore", "txtScoreColScore", "sample@txt@score_score", 300, 110 },
  { "score_rg_titlelevel", "txtScoreColLevel", "sample@txt@score_act", 420, 60 },
}
local items = {
  K.Sprite("score_ef_panel", "panel.png", 0, 0, 0, 0, 500, 400),
  K.Box("score_ef_swatch", "white", 0, 0, 16, 16),
  K.Sprite("score_pr_linebg", "panel.png", 504, 0, 20, 84, 460, 30),
  K.Sprite("score_pr_linebgalt", "panel.png", 504, 34, 20, 114, 460, 30),
  K.Sprite("score_pr_linebottom", "panel.png", 504, 68, 20, 380, 460, 4),
}
local texts = {}
for _, c in ipairs(columns) do
  items[#items + 1] = K.Region(c[1], c[4], 44, c[5], 30)
  texts[#texts + 1] = K.Text(c[2], c[3], c[4], 44, c[5], 30)
end
return { content_items = K.Items(items, { { image = "panel.png", width = 968, height = 400 } }), content_texts = { Items = texts } }
