-- The sample's main window: read by mainloop.lua into a modal window that it
-- has just pushed. Positions are in the 1024 x 768 logical screen.

local white = { 1, 1, 1, 1 }
local pale = { 0.86, 0.9, 1, 1 }

local function Caption(label)
    return Text {
        name = "label",
        label = label,
        w = 240, h = 64,
        font = { "fonts/bold.mvec", 22, white },
        flags = kHAlignCenter + kVAlignCenter + kNoWrap,
    }
end

MakeDialog {
    Bitmap { name = "background", image = "images/background.png", x = 0, y = 0 },

    Text {
        name = "title",
        label = "sample@nll@title",
        x = kCenter, y = 70, w = 900, h = 64,
        font = { "fonts/bold.mvec", 40, white },
        flags = kHAlignCenter + kNoWrap,
    },

    Bitmap { name = "emblem", image = "images/emblem.png", x = 180, y = 230, alpha = true },
    -- The animation was created by the asset list before this window opened:
    -- only then does a picture of that name find it.
    Bitmap { name = "spinner", image = "anims/spinner.xml", x = 228, y = 440, alpha = true },

    Text {
        name = "body",
        label = "sample@nll@body",
        x = 440, y = 230, w = 520, h = 200,
        font = { "fonts/default.mvec", 24, pale },
        flags = kHAlignLeft,
    },

    Button {
        name = "change",
        x = 440, y = 460,
        graphics = { "images/button_normal.png", "images/button_pressed.png", "images/button_over.png" },
        sound = "sounds/click",
        default = true,
        command = function()
            gColourChanges = gColourChanges + 1
            if gColourChanges % 2 == 1 then
                SetBitmap("emblem", "images/emblem_alt.png")
            else
                SetBitmap("emblem", "images/emblem.png")
            end
            SetLabel("status", GetString("sample@nll@clicks", gColourChanges))
        end,
        Caption("sample@nll@change"),
    },

    Button {
        name = "quit",
        x = 720, y = 460,
        graphics = { "images/button_normal.png", "images/button_pressed.png", "images/button_over.png" },
        sound = "sounds/click",
        close = true,
        cancel = true,
        Caption("sample@nll@quit"),
    },

    Text {
        name = "status",
        label = "sample@nll@ready",
        x = 440, y = 560, w = 520, h = 40,
        font = { "fonts/default.mvec", 22, white },
        flags = kHAlignLeft + kNoWrap,
    },
}
