-- The engine's demo, run by scripts/mainloop.lua under options=sample=engine.
-- It prepares what the window shows and returns the function that runs as the
-- dialog coroutine: it opens the main window, keeps the animation going while
-- it waits for messages, and quits the program when the window is closed. The
-- music is the game's: its start-up selects the music package "menu".

local kWindow = "scripts/mainwindow.lua"
local kSpinnerFrames = 8
local kSpinnerFrameTime = 100

-- Created and queued for loading now, held until unloaded: the animation
-- must be in the cache before a picture asks for it by name.
Load("scripts/assetlist.lua", "sample")

gColourChanges = 0

return function()
    local name = PushModal(kWindow)
    ReadFile(kWindow)
    DoFitToChildren()
    RegisterHotkey("@c", "change")

    local frame = 0
    local nextFrame = GetTimer() + kSpinnerFrameTime
    while true do
        local message = WaitForMessage(kSpinnerFrameTime / 2)
        if message ~= nil then
            gLastMessage = message
            if message.type == kModalClosed and message.name == name then
                break
            end
        end
        local now = GetTimer()
        if now >= nextFrame then
            -- The animation's frames are textures of their own, named after
            -- it with the frame's index.
            frame = (frame + 1) % kSpinnerFrames
            SetBitmap("spinner", "anims/spinner.xml[" .. frame .. "]")
            nextFrame = now + kSpinnerFrameTime
        end
    end
    Unload("scripts/assetlist.lua", "sample")
    PostMessage(CreateNamedMessage(kQuitNow, ""))
end
