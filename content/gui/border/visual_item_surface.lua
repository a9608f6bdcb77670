-- The border laid over dialogs: eight 16 x 16 frame pieces (tiled round the
-- framed rectangle, wherever they stand here), the Close button's three faces
-- over a dark background that sits 2 pixels lower, the Skip and status
-- panels, the header and the four texts. The border lays the Close button,
-- the header and the panels out on the frame itself; positions here are
-- relative to the surface and only give each picture's designed offsets
-- (the Close button's background from the button, the title from the
-- header's top).
-- Every piece is a file of its own (tools/sample_art/border.svg): brass
-- bosses at the corners, edges of umber, brass and the wood's brown across,
-- a dark header in a brass rim, wooden plaques and strips.
local K = SampleKit
local textures = {}
local function Piece(name, file, x, y, w, h)
  textures[#textures + 1] = { image = file, width = w, height = h }
  return { name = name, image = { image = file, x = x, y = y } }
end
local function Frame(piece, x)
  return Piece("border_pr_border" .. piece, "frame_" .. piece .. ".png", x, 0, 16, 16)
end
return {
  surface_items = K.Items({
    Frame("topleft", 0), Frame("top", 16), Frame("topright", 32), Frame("right", 48),
    Frame("bottomright", 64), Frame("bottom", 80), Frame("bottomleft", 96), Frame("left", 112),
    Piece("border_ef_buttonbackground", "close_background.png", 144, 284, 112, 36),
    Piece("border_pr_buttonclose", "close.png", 152, 288, 96, 24),
    Piece("border_pr_buttonclosecl", "close_pressed.png", 152, 288, 96, 24),
    Piece("border_pr_buttonclosehover", "close_lit.png", 152, 288, 96, 24),
    Piece("border_pr_skippanel", "skip.png", 136, 320, 128, 24),
    Piece("border_pr_statuspanel", "status.png", 120, 320, 160, 24),
    Piece("border_pr_header", "header.png", 120, 0, 160, 48),
  }, textures),
  surface_texts = { Items = {
    K.Text("txtClose", "sample@border@close", 152, 288, 96, 24),
    K.Text("txtSkip", "sample@border@skip", 136, 320, 128, 24),
    K.Text("txtSkipMo", "sample@border@skip", 136, 320, 128, 24, { 1, 1, 0.5, 1 }),
    K.Text("txtTitle", "sample@border@title", 120, 9, 160, 24),
  } },
}
