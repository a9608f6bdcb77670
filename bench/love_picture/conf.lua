-- The least LOVE window that shows a picture: the size of the game's, every
-- module as a game gets it by default.
function love.conf(t)
    t.window.title = "love picture"
    t.window.width = 1024
    t.window.height = 768
end
