-- The particle benchmark's effect in another engine's particle system, for
-- the comparison that bench/bench_particles.cpp reports against (it runs
-- this script itself when the love program is installed).
--
-- Run headless:  SDL_VIDEODRIVER=offscreen love bench/love_particles [frames] [scissor] [batches]
-- With "scissor" every pixel but one is cut away (and nothing is cleared),
-- so that the software rasteriser of a headless GL costs as little as it
-- can; the C++ benchmark draws its own particles the same way.
--
-- An emitter at the screen's centre throws 10,000 particles a second, each
-- living 1.1 s, so its 10,000 records stay full; speed 50 to 100 pixels a
-- second in any direction, pulled down by 98 pixels a second squared, one
-- colour fading out over the particle's life; 8 x 8 pixel image; 16 ms
-- frames. A frame is drawn into a 1024 x 768 canvas and ends by reading one
-- pixel back, so that the drawing has finished when the frame's clock
-- stops. Prints the update, draw and whole-frame times per frame (wall clock
-- of the calling thread; means and medians over the frames) and the
-- process's CPU time per frame, all in microseconds.
--
-- With "batches" it measures nothing of its own accord: it reads lines from
-- its input, each a number of frames, runs that many and prints one line of
-- their medians ("batch update_us=... draw_us=... frame_us=...
-- process_cpu_us=..."), until its input ends; so the benchmark can run a
-- batch of its own between two of these, both sides on the same machine.

local frames = 600
local scissor = false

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

function love.run()
    if arg and arg[2] then
        frames = tonumber(arg[2]) or frames
    end
    scissor = arg and arg[3] == "scissor"
    local batches = arg and arg[4] == "batches"
    local pixels = love.image.newImageData(8, 8)
    pixels:mapPixel(function() return 1, 1, 1, 1 end)
    local system = love.graphics.newParticleSystem(love.graphics.newImage(pixels), 10000)
    system:setEmissionRate(10000)
    system:setParticleLifetime(1.1, 1.1)
    system:setSpeed(50, 100)
    system:setDirection(0)
    system:setSpread(2 * math.pi)
    system:setLinearAcceleration(0, 98, 0, 98)
    system:setColors(1, 0.8, 0.3, 1, 1, 0.8, 0.3, 0)
    system:setSizes(1)
    system:start()
    for _ = 1, 120 do
        system:update(0.016)
    end
    local canvas = love.graphics.newCanvas(1024, 768)

    local clock = love.timer.getTime
    local function run(count)
        local updates, draws, totals = {}, {}, {}
        local cpuStart = os.clock()
        for i = 1, count do
            local t0 = clock()
            system:update(0.016)
            local t1 = clock()
            love.graphics.setCanvas(canvas)
            love.graphics.origin()
            if scissor then
                love.graphics.setScissor(0, 0, 1, 1)
            else
                love.graphics.clear(0, 0, 0, 1)
            end
            love.graphics.draw(system, 512, 384)
            love.graphics.setScissor()
            love.graphics.setCanvas()
            canvas:newImageData(1, 1, 0, 0, 1, 1)
            local t2 = clock()
            updates[i] = (t1 - t0) * 1e6
            draws[i] = (t2 - t1) * 1e6
            totals[i] = (t2 - t0) * 1e6
        end
        return updates, draws, totals, (os.clock() - cpuStart) / count * 1e6
    end

    if batches then
        for line in io.lines() do
            local count = tonumber(line)
            if not count or count < 1 then
                break
            end
            local updates, draws, totals, cpu = run(count)
            io.write(string.format("batch update_us=%.1f draw_us=%.1f frame_us=%.1f process_cpu_us=%.1f live=%d\n",
                median(updates), median(draws), median(totals), cpu, system:getCount()))
            io.flush()
        end
        return function() return 0 end
    end

    local updates, draws, totals, cpu = run(frames)

    print(string.format("love %s live=%d frames=%d scissor=%s", table.concat({love.getVersion()}, ".", 1, 3),
        system:getCount(), frames, tostring(scissor)))
    print(string.format("mean update_us=%.1f draw_us=%.1f frame_us=%.1f process_cpu_us=%.1f",
        mean(updates), mean(draws), mean(totals), cpu))
    print(string.format("median update_us=%.1f draw_us=%.1f frame_us=%.1f",
        median(updates), median(draws), median(totals)))
    print("renderer", love.graphics.getRendererInfo())
    return function() return 0 end
end
