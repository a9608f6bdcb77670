-- The models demo, run by scripts/mainloop.lua under options=sample=models.
-- It returns the function that runs as the dialog coroutine: it opens the
-- models window (scripts/modelswindow.lua), whose left pane shows
-- models/walker.k3d walking and turning, waits until the window is closed
-- (Quit or Escape) and quits the program.

local kWindow = "scripts/modelswindow.lua"

return function()
    local name = PushModal(kWindow)
    ReadFile(kWindow)
    DoFitToChildren()
    while true do
        local message = WaitForMessage(50)
        if message ~= nil and message.type == kModalClosed and message.name == name then
            break
        end
    end
    PostMessage(CreateNamedMessage(kQuitNow, ""))
end
