-- The border laid over dialogs: eight 16 x 16 frame pieces, drawn (tiled
-- round the framed rectangle, wherever they stand here), the Close button's three faces
-- over a dark background that sits 2 pixels lower, the Skip and status
-- panels, the header and the four texts. The border lays the Close button,
-- the header and the panels out on the frame itself; positions here are
-- relative to the surface and only give each picture's designed offsets.
local K = SampleKit
-- A frame piece: a whole 16 x 16 file of its own (tools/sample_art/border.svg),
-- since the frame tiles its edges: brass bosses at the corners, edges of
-- umber, brass and the wood's brown across.
local textures = {}
local function Frame(piece, x)
  textures[#textures + 1] = { image = "frame_" .. piece .. ".png", width = 16, height = 16 }
  return { name = "border_pr_border" .. piece, image = { image = "frame_" .. piece .. ".png", x = x, y = 0 } }
end
return {
  surface_items = K.Items({
    Frame("topleft", 0), Frame("top", 16), Frame("topright", 32), Frame("right", 48),
    Frame("bottomright", 64), Frame("bottom", 80), Frame("bottomleft", 96), Frame("left", 112),
    K.Box("border_ef_buttonbackground", "dark", 144, 284, 112, 36),
    K.Box("border_pr_buttonclose", "green", 152, 288, 96, 24),
    K.Box("border_pr_buttonclosecl", "teal", 152, 288, 96, 24),
    K.Box("border_pr_buttonclosehover", "cyan", 152, 288, 96, 24),
    K.Box("border_pr_skippanel", "grey", 136, 320, 128, 24),
    K.Box("border_pr_statuspanel", "dark", 120, 320, 160, 24),
    K.Box("border_pr_header", "navy", 120, 0, 160, 48),
  }, textures),
  surface_texts = { Items = {
    K.Text("txtClose", "sample@border@close", 152, 288, 96, 24),
    K.Text("txtSkip", "sample@border@skip", 136, 320, 128, 24),
    K.Text("txtSkipMo", "sample@border@skip", 136, 320, 128, 24, { 1, 1, 0.5, 1 }),
    K.Text("txtTitle", "sample@border@title", 120, 0, 160, 24),
  } },
}
