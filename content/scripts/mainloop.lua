-- The sample's main loop, run by the game's start-up in the window script. It
-- returns the function that runs as the dialog coroutine: the game window,
-- which starts at the title screen, and the program ends when it closes.
-- With the setting "sample" (options=sample=...) at "engine" the engine's demo
-- runs instead, at "models" the models demo, at "showcase" the developer
-- showcase window, at "frame" the window of the empty dialog frame. No
-- profile is made here: the title screen's Play asks for the player's name.
if not SampleKit then dofile("scripts/kit.lua") end
local mode = GetConfig("sample", "")
if mode == "engine" then return dofile("scripts/engine_demo.lua") end
if mode == "models" then return dofile("scripts/models_demo.lua") end
local windows = { showcase = "scripts/window/showcase_window.lua", frame = "scripts/window/frame_window.lua" }
return function()
    DoMainWindow(windows[mode] or "scripts/window/game_window.lua")
    PostMessage(CreateNamedMessage(kQuitNow, ""))
end
