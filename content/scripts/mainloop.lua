-- The sample's main loop, run by the game's start-up in the window script.
-- It prepares what the window shows and returns the function that runs as the
-- dialog coroutine: it opens the main window, keeps the animation going while
-- it waits for messages, and quits the program when the window is closed. The
-- music is the game's: its start-up selects the music package "menu".
-- With the setting "sample" at "showcase" (options=sample=showcase) the
-- coroutine opens the developer showcase window instead, at "frame" the
-- window of the empty dialog frame, at "scene" the game window with the
-- study; the program ends when that window closes.

local kWindow = "scripts/mainwindow.lua"
local kSampleWindows = {
    showcase = "scripts/window/showcase_window.lua",
    frame = "scripts/window/frame_window.lua",
    scene = "scripts/window/game_window.lua",
}
local kSpinnerFrames = 8
local kSpinnerFrameTime = 100

-- The sample plays as the profile "tester": made and made current on the
-- first run (0), found on later runs (2), where the game starts on it.
gProfileCreated = CreateAndSwitchToNewUser("tester")

local sampleWindow = kSampleWindows[GetConfig("sample", "")]
if sampleWindow ~= nil then
    return function()
        DoMainWindow(sampleWindow)
        PostMessage(CreateNamedMessage(kQuitNow, ""))
    end
end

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
