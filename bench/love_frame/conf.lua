-- Headless: a 1024 x 768 window on SDL's offscreen driver, no vsync, no
-- audio, no joystick.
function love.conf(t)
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
