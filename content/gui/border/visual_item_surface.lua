-- The border laid over dialogs: eight 16 x 16 frame boxes (drawn around the
-- framed rectangle, wherever they stand here), the Close button's three faces
-- over a dark background that sits 2 pixels lower, the Skip and status
-- panels, the header and the four texts. The border lays the Close button,
-- the header and the panels out on the frame itself; positions here are
-- relative to the surface and only give each picture's designed offsets.
local K = SampleKit
return {
  surface_items = K.Items({
    K.Box("border_pr_bordertopleft", "brown", 0, 0, 16, 16),
    K.Box("border_pr_bordertop", "brown", 16, 0, 16, 16),
    K.Box("border_pr_bordertopright", "brown", 32, 0, 16, 16),
    K.Box("border_pr_borderright", "brown", 48, 0, 16, 16),
    K.Box("border_pr_borderbottomright", "brown", 64, 0, 16, 16),
    K.Box("border_pr_borderbottom", "brown", 80, 0, 16, 16),
    K.Box("border_pr_borderbottomleft", "brown", 96, 0, 16, 16),
    K.Box("border_pr_borderleft", "brown", 112, 0, 16, 16),
    K.Box("border_ef_buttonbackground", "dark", 144, 284, 112, 36),
    K.Box("border_pr_buttonclose", "green", 152, 288, 96, 24),
    K.Box("border_pr_buttonclosecl", "teal", 152, 288, 96, 24),
    K.Box("border_pr_buttonclosehover", "cyan", 152, 288, 96, 24),
    K.Box("border_pr_skippanel", "grey", 136, 320, 128, 24),
    K.Box("border_pr_statuspanel", "dark", 120, 320, 160, 24),
    K.Box("border_pr_header", "navy", 120, 0, 160, 48),
  }),
  surface_texts = { Items = {
    K.Text("txtClose", "sample@border@close", 152, 288, 96, 24),
    K.Text("txtSkip", "sample@border@skip", 136, 320, 128, 24),
    K.Text("txtSkipMo", "sample@border@skip", 136, 320, 128, 24, { 1, 1, 0.5, 1 }),
    K.Text("txtTitle", "sample@border@title", 120, 0, 160, 24),
  } },
}
