-- The scene of the engine's frame benchmark (bench/bench_scene_frame.cpp)
-- written for LOVE 11.4, for the comparison that the benchmark reports (it
-- runs this script itself when the love program is installed).
--
-- Run headless:  SDL_VIDEODRIVER=offscreen love bench/love_frame [warm-up frames] [frames] [part]
--
-- The part is "all" (the default), or one of "empty" (the clear and the
-- frame around it), "sprites", "particles" or "text" over the empty frame.
--
-- The same scene as the engine's: 2,000 sprites of 32 x 32 pixels, eight
-- kinds packed into one atlas picture, starting where the shared generator
-- puts them, moving in steps of 1/60 s and bouncing off the edges; an emitter
-- at the centre throwing 5,000 particles a second that live one second, at
-- 50 to 100 pixels a second in any direction, pulled down by 98 pixels a
-- second squared and fading out, with an 8 x 8 white picture; and one
-- paragraph of DejaVu Sans at 24 pixels, 900 pixels wide, at (62, 540).
-- Each frame is drawn into a 1024 x 768 canvas, which is then shown, and
-- ends by reading one pixel of the canvas back, so that the drawing is done
-- when the frame's clock stops (the engine draws into a back buffer of its
-- own, shows it the same way and reads a pixel back too). Prints the wall
-- time per frame (mean and median) and the process's CPU time per frame, in
-- milliseconds, and per frame the draw calls love.graphics.getStats counts
-- and the vertices of the quads drawn (four a quad: love does not count
-- them).

local kWidth, kHeight = 1024, 768
local kSprites, kKinds, kSize = 2000, 8, 32
local kStep = 1 / 60
local kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local paragraph = "The engine draws this paragraph with its vector fonts, over two thousand sprites that bounce "
    .. "around the screen and a fountain of five thousand particles. Every frame moves the sprites, "
    .. "runs the particle script, lays nothing out again and draws the whole scene, which is the work "
    .. "a busy screen of a casual game asks of it, frame after frame, with nothing waiting for the "
    .. "display."

local colours = {
    { 240, 80, 80 }, { 80, 200, 90 }, { 90, 120, 240 }, { 240, 200, 60 },
    { 200, 90, 220 }, { 60, 210, 210 }, { 250, 140, 40 }, { 230, 230, 230 },
}

-- The generator that the engine's side uses: a 32-bit linear congruence.
-- The product is taken in two halves so that no step exceeds the 53 bits
-- of a Lua number.
local state = 12345
local function next()
    local low, high = state % 65536, math.floor(state / 65536)
    local product = ((high * 1103515245) % 65536) * 65536 + low * 1103515245
    state = (product + 12345) % 4294967296
    return math.floor(state / 256) % 65536 / 65536
end

local function atlas()
    local data = love.image.newImageData(kKinds * kSize, kSize)
    local centre = kSize / 2
    for kind = 0, kKinds - 1 do
        local c = colours[kind + 1]
        for y = 0, kSize - 1 do
            for x = 0, kSize - 1 do
                local d = math.sqrt((x + 0.5 - centre) ^ 2 + (y + 0.5 - centre) ^ 2)
                local cover = math.max(0, math.min(1, centre - d))
                data:setPixel(kind * kSize + x, y, c[1] / 255, c[2] / 255, c[3] / 255, cover)
            end
        end
    end
    return love.graphics.newImage(data)
end

local function median(values)
    local sorted = {}
    for i, v in ipairs(values) do
        sorted[i] = v
    end
    table.sort(sorted)
    return sorted[math.floor(#sorted / 2) + 1]
end

local function mean(values)
    local sum = 0
    for _, v in ipairs(values) do
        sum = sum + v
    end
    return sum / #values
end

-- The CPU seconds this process's threads have run so far: those of the
-- software rasteriser (threads named "llvmpipe-N") and the others; nil
-- where /proc cannot tell.
local function threadCpu()
    local stat = io.open("/proc/self/stat")
    if not stat then
        return nil
    end
    local pid = stat:read("*n")
    stat:close()
    local list = pid and io.popen("ls /proc/" .. pid .. "/task")
    if not list then
        return nil
    end
    local raster, other = 0, 0
    for tid in list:lines() do
        local folder = "/proc/" .. pid .. "/task/" .. tid
        local comm, sched = io.open(folder .. "/comm"), io.open(folder .. "/schedstat")
        local name = comm and comm:read("*l") or ""
        -- The first figure is the time the thread has run, in nanoseconds.
        local ran = sched and sched:read("*n") or 0
        if comm then
            comm:close()
        end
        if sched then
            sched:close()
        end
        if name:sub(1, 8) == "llvmpipe" then
            raster = raster + ran * 1e-9
        else
            other = other + ran * 1e-9
        end
    end
    list:close()
    return { raster = raster, other = other }
end

function love.run()
    local warmUp = tonumber(arg and arg[2]) or 60
    local frames = tonumber(arg and arg[3]) or 600
    local part = arg and arg[4] or "all"
    local drawSprites = part == "all" or part == "sprites"
    local drawParticles = part == "all" or part == "particles"
    local drawText = part == "all" or part == "text"
    local glyphs = select(2, paragraph:gsub("%S", ""))

    local sheet = atlas()
    local quads = {}
    for kind = 0, kKinds - 1 do
        quads[kind] = love.graphics.newQuad(kind * kSize, 0, kSize, kSize, sheet:getDimensions())
    end
    local sprites = {}
    for i = 0, kSprites - 1 do
        sprites[i + 1] = {
            x = 16 + next() * (kWidth - 32),
            y = 16 + next() * (kHeight - 32),
            vx = (next() - 0.5) * 240,
            vy = (next() - 0.5) * 240,
            kind = i % kKinds,
        }
    end

    local dot = love.image.newImageData(8, 8)
    dot:mapPixel(function() return 1, 1, 1, 1 end)
    local particles = love.graphics.newParticleSystem(love.graphics.newImage(dot), 5100)
    particles:setEmissionRate(5000)
    particles:setParticleLifetime(1, 1)
    particles:setSpeed(50, 100)
    particles:setSpread(2 * math.pi)
    particles:setLinearAcceleration(0, 98, 0, 98)
    particles:setColors(1, 0.8, 0.3, 1, 1, 0.8, 0.3, 0)
    particles:setPosition(kWidth / 2, kHeight / 2)

    -- The font file lies outside the game's folder, where love's own file
    -- functions do not reach.
    local file = assert(io.open(kFont, "rb"))
    local bytes = file:read("*a")
    file:close()
    local font = love.graphics.newFont(
        love.font.newTrueTypeRasterizer(love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), 24))
    local canvas = love.graphics.newCanvas(kWidth, kHeight)

    local wall, cpu = {}, {}
    local draws, vertices = 0, 0
    local lastWall, lastCpu = love.timer.getTime(), os.clock()
    local threadsBefore
    for frame = 1, warmUp + frames do
        love.event.pump()
        for _ in love.event.poll() do
        end

        for _, s in ipairs(sprites) do
            s.x = s.x + s.vx * kStep
            s.y = s.y + s.vy * kStep
            if s.x < 16 or s.x > kWidth - 16 then
                s.vx = -s.vx
            end
            if s.y < 16 or s.y > kHeight - 16 then
                s.vy = -s.vy
            end
        end
        particles:update(0.016)

        love.graphics.setCanvas(canvas)
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.setColor(1, 1, 1, 1)
        local quadsDrawn = 0
        if drawSprites then
            for _, s in ipairs(sprites) do
                love.graphics.draw(sheet, quads[s.kind], s.x, s.y, 0, 1, 1, kSize / 2, kSize / 2)
            end
            quadsDrawn = quadsDrawn + #sprites
        end
        if drawParticles then
            love.graphics.draw(particles)
            quadsDrawn = quadsDrawn + particles:getCount()
        end
        if drawText then
            love.graphics.setFont(font)
            love.graphics.printf(paragraph, 62, 540, 900, "left")
            quadsDrawn = quadsDrawn + glyphs
        end
        love.graphics.setCanvas()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.draw(canvas)
        local pixel = canvas:newImageData(1, 1, 0, 0, 1, 1)
        pixel:release()
        if frame > warmUp then
            draws = draws + love.graphics.getStats().drawcalls
            -- The canvas shown on the screen is one quad more.
            vertices = vertices + 4 * (quadsDrawn + 1)
        end
        love.graphics.present()

        local nowWall, nowCpu = love.timer.getTime(), os.clock()
        if frame > warmUp then
            wall[#wall + 1] = (nowWall - lastWall) * 1000
            cpu[#cpu + 1] = (nowCpu - lastCpu) * 1000
        end
        lastWall, lastCpu = nowWall, nowCpu
        if frame == warmUp then
            threadsBefore = threadCpu()
        end
    end
    local threadsAfter = threadCpu()

    print(string.format("frames=%d wall_mean_ms=%.3f wall_median_ms=%.3f cpu_mean_ms=%.3f draws=%.2f vertices=%.1f",
        #wall, mean(wall), median(wall), mean(cpu), draws / #wall, vertices / #wall))
    if threadsBefore and threadsAfter then
        print(string.format("raster_cpu_ms=%.3f other_cpu_ms=%.3f",
            (threadsAfter.raster - threadsBefore.raster) * 1000 / #wall,
            (threadsAfter.other - threadsBefore.other) * 1000 / #wall))
    end
    return function() return 0 end
end
