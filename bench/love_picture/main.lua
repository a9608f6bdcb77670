-- Loads one picture of the window's size, the file named on the command
-- line, and draws it frame after frame in LOVE's own loop. The baseline of
-- the game's title screen at rest (bench/bench_start_up.cpp): the time from
-- starting love on this folder to that picture on the screen.
local picture

function love.load(arguments)
    local file = assert(io.open(arguments[1], "rb"), "no picture named")
    local bytes = file:read("*a")
    file:close()
    picture = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "picture.png")))
end

function love.draw()
    love.graphics.draw(picture, 0, 0)
end
