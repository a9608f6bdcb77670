-- The models demo's window: read by models_demo.lua into a modal window that
-- it has just pushed. Positions are in the 1024 x 768 logical screen. The
-- left pane plays the walker's "walk" and turns it; the right pane plays the
-- same walker read from its COLLADA document, textured, and turns it too.

local white = { 1, 1, 1, 1 }
local pale = { 0.86, 0.9, 1, 1 }

MakeDialog {
    Bitmap { name = "background", image = "images/background.png", x = 0, y = 0 },

    Text {
        name = "title",
        label = "sample@models@title",
        x = kCenter, y = 40, w = 900, h = 56,
        font = { "fonts/bold.mvec", 36, white },
        flags = kHAlignCenter + kNoWrap,
    },

    ModelView {
        name = "left",
        x = 72, y = 120, w = 420, h = 480,
        model = "models/walker.k3d<walker>",
        animation = "models/walker.k3d<walk>",
        turn = 30,
    },
    Text {
        name = "leftlabel",
        label = "sample@models@left",
        x = 72, y = 610, w = 420, h = 32,
        font = { "fonts/default.mvec", 22, pale },
        flags = kHAlignCenter + kNoWrap,
    },

    ModelView {
        name = "right",
        x = 532, y = 120, w = 420, h = 480,
        model = "models/walker.dae<walker>",
        animation = "models/walker.dae<animation>",
        turn = -30,
    },
    Text {
        name = "rightlabel",
        label = "sample@models@right",
        x = 532, y = 610, w = 420, h = 32,
        font = { "fonts/default.mvec", 22, pale },
        flags = kHAlignCenter + kNoWrap,
    },

    Button {
        name = "quit",
        x = 392, y = 668,
        graphics = { "images/button_normal.png", "images/button_pressed.png", "images/button_over.png" },
        sound = "sounds/click",
        close = true,
        cancel = true,
        Text {
            name = "label",
            label = "sample@nll@quit",
            w = 240, h = 64,
            font = { "fonts/bold.mvec", 22, white },
            flags = kHAlignCenter + kVAlignCenter + kNoWrap,
        },
    },
}
