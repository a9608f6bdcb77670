/*
 * Draws a fixed scene of moving sprites, particles and glyph cells frame by frame and works out
 * what one frame costs. Measure sets up the window, context, texture and indices once; each frame
 * then moves the scene, turns it into quads with AddQuad, issues at most one draw and reads a
 * pixel back. Wall and process CPU time are taken at the end of each frame, while ThreadCpuSeconds
 * is read before and after the measured stretch to split the CPU time by thread. Warm-up frames
 * run the same code but add nothing to the figures. Sprites and particles draw from one Generator,
 * so the order of its calls fixes the scene.
 */
#include "bench/floor_frame.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/event.h"
#include "host/window/video.h"
#include "host/window/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace floor_frame {
namespace {

using namespace host::gpu;

constexpr float kParticleStep = 0.016f;
constexpr int kSprites = 2000;
constexpr int kSpriteSize = 32;
// Room for the steady state: 5000 particles a second at 0.016 s a step is 80 a frame, and a life
// of 1 falls below zero on the 63rd step, so at most about 63 x 80 = 5040 exist at once.
constexpr int kMaxParticles = 5100;
constexpr int kGlyphs = 313;
// The texture: the eight sprites side by side, then the 8 x 8 dot, then a
// glyph's coverage.
constexpr int kTextureWidth = 512;
constexpr int kTextureHeight = 32;
// The eight 32-pixel sprites fill columns 0 to 255, so the dot starts at 256. It ends at 263, and
// the clear columns up to the glyph at 272 keep linear filtering from mixing the two.
constexpr int kDotX = 256;
constexpr int kGlyphX = 272;
constexpr int kGlyphWidth = 13;
constexpr int kGlyphHeight = 18;

// The device reads this layout as kFormatScreen, with sizeof(Vertex) as the stride, so the fields'
// order and types must stay in step with that format. Positions are in pixels.
struct Vertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

struct Particle
{
    float x, y, vx, vy, life;
};

double Wall()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts every thread of the process, so work handed to the driver's threads is included and the
// result can grow faster than wall time.
double Cpu()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<uint32_t> MakeTexture()
{
    std::vector<uint32_t> pixels(size_t(kTextureWidth) * kTextureHeight, 0u);
    const float centre = kSpriteSize / 2.0f;
    for (int kind = 0; kind < kSpriteKinds; ++kind) {
        for (int y = 0; y < kSpriteSize; ++y) {
            for (int x = 0; x < kSpriteSize; ++x) {
                const float d = std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre);
                // Opaque inside the disc, fading over its last pixel. At x = 0, y = 16 the
                // distance is about 15.51, which leaves 0.49 and an alpha of 125; a corner, about
                // 21.9 away, gets 0.
                const uint32_t alpha = uint32_t(std::lround(std::clamp(centre - d, 0.0f, 1.0f) * 255.0f));
                pixels[size_t(y) * kTextureWidth + size_t(kind * kSpriteSize + x)] =
                    alpha << 24 | uint32_t(kSpriteColours[kind][0]) << 16 |
                    uint32_t(kSpriteColours[kind][1]) << 8 | kSpriteColours[kind][2];
            }
        }
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            pixels[size_t(y) * kTextureWidth + size_t(kDotX + x)] = 0xFFFFFFFFu;
    }
    // A glyph-like coverage: two stems and a bar, soft at their edges.
    for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
            // Ink is tested before edge, so the bar in rows 8 to 10 runs unbroken through columns
            // 3 and 9, which are soft in the other rows.
            const bool ink = x < 3 || x > kGlyphWidth - 4 || (y > 7 && y < 11);
            const bool edge = x == 3 || x == kGlyphWidth - 4;
            const uint32_t alpha = ink ? 255u : edge ? 96u : 0u;
            pixels[size_t(y) * kTextureWidth + size_t(kGlyphX + x)] = alpha << 24 | 0xFFFFFFu;
        }
    }
    return pixels;
}

// Appends the corners clockwise from the top left, the order the index pattern in Measure relies
// on. Place and size are in pixels, u, v and their extents in texels; equal sizes map one texel to
// one pixel.
void AddQuad(std::vector<Vertex>& out, float left, float top, float width, float height, float u, float v,
             float uWidth, float vHeight, uint32_t colour)
{
    // Pixel edges lie half a pixel off the centres the device puts on whole
    // numbers.
    const float l = left - 0.5f;
    const float t = top - 0.5f;
    const float r = l + width;
    const float b = t + height;
    const float u1 = u / kTextureWidth;
    const float v1 = v / kTextureHeight;
    const float u2 = (u + uWidth) / kTextureWidth;
    const float v2 = (v + vHeight) / kTextureHeight;
    out.push_back(Vertex{l, t, 0.0f, 1.0f, colour, u1, v1});
    out.push_back(Vertex{r, t, 0.0f, 1.0f, colour, u2, v1});
    out.push_back(Vertex{r, b, 0.0f, 1.0f, colour, u2, v2});
    out.push_back(Vertex{l, b, 0.0f, 1.0f, colour, u1, v2});
}

} // namespace

// The sums run from each thread's start, so a caller needs the difference of two readings. A
// thread that has ended is no longer listed and takes its time out of the sum.
ThreadCpu ThreadCpuSeconds()
{
    ThreadCpu cpu;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        // The first figure is the time the thread has run, in nanoseconds.
        double ran = 0;
        // A thread can end between being listed and being read; it is then left out.
        if (!(std::ifstream(task.path() / "schedstat") >> ran))
            continue;
        (name.rfind("llvmpipe", 0) == 0 ? cpu.raster : cpu.other) += ran * 1e-9;
    }
    return cpu;
}

// Each sprite takes four numbers in the order x, y, vx, vy; another order would change the whole
// scene. Speeds lie from -120 up to 120 pixels a second, and the kinds simply repeat every eight
// sprites. Width and height must exceed 32 for the places to fall inside the margins.
std::vector<Sprite> MakeSprites(Generator& generator, int count, int width, int height)
{
    std::vector<Sprite> sprites(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sprite& s = sprites[size_t(i)];
        s.x = 16.0f + generator.Next() * float(width - 32);
        s.y = 16.0f + generator.Next() * float(height - 32);
        s.vx = (generator.Next() - 0.5f) * 240.0f;
        s.vy = (generator.Next() - 0.5f) * 240.0f;
        s.kind = i % kSpriteKinds;
    }
    return sprites;
}

void MoveSprites(std::vector<Sprite>& sprites, int width, int height)
{
    constexpr float kStep = 1.0f / 60.0f;
    for (Sprite& s : sprites) {
        s.x += s.vx * kStep;
        s.y += s.vy * kStep;
        // Only the speed turns; the place is not pulled back. At 120 pixels a second a sprite can
        // stand up to 2 pixels past the margin for one frame, and the next step takes it back by
        // the same distance.
        if (s.x < 16.0f || s.x > float(width - 16))
            s.vx = -s.vx;
        if (s.y < 16.0f || s.y > float(height - 16))
            s.vy = -s.vy;
    }
}

Figures Measure(Part part, int warmUp, int frames, int width, int height)
{
    Figures figures;
    // The final 0 keeps a driver the caller has already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    if (!host::window::InitVideo(&error)) {
        figures.error = "no video: " + error;
        return figures;
    }
    {
        host::window::Window::Options options;
        options.title = "floor";
        options.width = width;
        options.height = height;
        std::unique_ptr<host::window::Window> window = host::window::Window::Create(options, &error);
        std::unique_ptr<Context> context =
            window ? Context::Create(*window, {width, height}, 0, &error) : nullptr;
        if (!context) {
            figures.error = "no context: " + error;
            // The window has to go before QuitVideo, and this early return would otherwise destroy
            // it only afterwards.
            window.reset();
            host::window::QuitVideo();
            return figures;
        }
        // Presenting must not wait for the display's refresh, or the wall time would show the
        // refresh interval instead of the work.
        context->SetSwapInterval(0);
        GlDevice& device = context->GetDrawingDevice();

        TextureDesc desc;
        desc.width = kTextureWidth;
        desc.height = kTextureHeight;
        std::shared_ptr<Texture> texture;
        device.CreateTexture(desc, &texture);
        const std::vector<uint32_t> pixels = MakeTexture();
        texture->Write(0, 0, kTextureWidth, kTextureHeight, pixels.data(), kTextureWidth);

        // With depth off, quads cover each other purely in the order they are added: sprites, then
        // particles, then text.
        device.SetRenderState(kRsZEnable, 0);
        device.SetRenderState(kRsZWriteEnable, 0);
        device.SetRenderState(kRsLighting, 0);
        device.SetRenderState(kRsCullMode, 1);
        device.SetRenderState(kRsAlphaBlendEnable, 1);
        device.SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device.SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        // Texture times vertex colour: white leaves the sprites and glyphs as they are, while a
        // particle's colour tints the white dot and its alpha fades it.
        device.SetTextureStageState(0, kTssAlphaOp, kOpModulate);
        device.SetSamplerState(0, kSampMinFilter, kFilterLinear);
        device.SetSamplerState(0, kSampMagFilter, kFilterLinear);
        device.SetSamplerState(0, kSampAddressU, kAddressClamp);
        device.SetSamplerState(0, kSampAddressV, kAddressClamp);
        device.SetTexture(0, texture);
        device.SetVertexFormat(kFormatScreen);

        Generator generator;
        std::vector<Sprite> sprites = MakeSprites(generator, kSprites, width, height);
        std::vector<Particle> particles;
        particles.reserve(kMaxParticles);
        float owed = 0.0f;

        // The largest number of quads a frame can hold. 7413 quads make 29652 vertices, which
        // 16-bit indices can address; beyond 16384 quads they would wrap.
        const int quads = kSprites + kMaxParticles + kGlyphs;
        std::vector<uint16_t> indices;
        indices.reserve(size_t(quads) * 6);
        // The indices never change, because each frame's vertices start again at 0 whatever parts
        // are drawn. Quad 2, for instance, uses 8, 9, 10 and 8, 10, 11.
        for (int q = 0; q < quads; ++q) {
            for (int corner : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(q * 4 + corner));
        }
        std::vector<Vertex> vertices;
        vertices.reserve(size_t(quads) * 4);

        const bool drawSprites = part == Part::kAll || part == Part::kSprites;
        const bool drawParticles = part == Part::kAll || part == Part::kParticles;
        const bool drawText = part == Part::kAll || part == Part::kText;
        std::vector<double> wall;
        std::vector<double> cpu;
        double lastWall = Wall();
        double lastCpu = Cpu();
        unsigned long long draws = 0;
        unsigned long long drawn = 0;
        ThreadCpu threadsBefore;
        for (int frame = 1; frame <= warmUp + frames; ++frame) {
            host::window::Event event;
            while (host::window::PollEvent(&event)) {
            }
            // Sprites and particles move whichever part is drawn, so every part carries the same
            // update cost and shows the same positions.
            MoveSprites(sprites, width, height);
            owed += 5000.0f * kParticleStep;
            // Whole particles are paid out of the debt and a fraction carries over to the next
            // frame. If the cap stops the loop, the line after it limits the debt to one, so no
            // burst follows.
            for (; owed >= 1.0f && int(particles.size()) < kMaxParticles; owed -= 1.0f) {
                const float angle = generator.Next() * 6.2831853f;
                const float speed = 50.0f + generator.Next() * 50.0f;
                particles.push_back(Particle{float(width) / 2, float(height) / 2, std::cos(angle) * speed,
                                             std::sin(angle) * speed, 1.0f});
            }
            owed = std::min(owed, 1.0f);
            for (Particle& p : particles) {
                p.vy += 98.0f * kParticleStep;
                p.x += p.vx * kParticleStep;
                p.y += p.vy * kParticleStep;
                p.life -= kParticleStep;
            }
            // Removal comes after the step and before drawing, so a particle is first drawn at
            // life 0.984, alpha 250, and is never drawn with a negative life.
            particles.erase(std::remove_if(particles.begin(), particles.end(),
                                           [](const Particle& p) { return p.life < 0.0f; }),
                            particles.end());

            // Clearing keeps the capacity reserved above, so rebuilding the quads allocates
            // nothing during the measured frames.
            vertices.clear();
            if (drawSprites) {
                for (const Sprite& s : sprites)
                    AddQuad(vertices, std::floor(s.x) - 16.0f, std::floor(s.y) - 16.0f, 32, 32,
                            float(s.kind * kSpriteSize), 0, 32, 32, 0xFFFFFFFFu);
            }
            if (drawParticles) {
                for (const Particle& p : particles) {
                    const uint32_t alpha = uint32_t(std::clamp(p.life, 0.0f, 1.0f) * 255.0f);
                    AddQuad(vertices, std::floor(p.x) - 4.0f, std::floor(p.y) - 4.0f, 8, 8, kDotX, 0, 8, 8,
                            alpha << 24 | 0xFFCC4Cu);
                }
            }
            if (drawText) {
                // The paragraph's lines: 900 pixels wide from (62, 540).
                for (int g = 0; g < kGlyphs; ++g) {
                    // 69 cells of 13 pixels make a line of 897 pixels; 313 glyphs fill four lines
                    // and put 37 on a fifth.
                    const int line = g / 69;
                    const int column = g % 69;
                    AddQuad(vertices, 62.0f + float(column * kGlyphWidth), 540.0f + float(line * 28),
                            kGlyphWidth, kGlyphHeight, kGlyphX, 0, kGlyphWidth, kGlyphHeight, 0xFFFFFFFFu);
                }
            }

            const unsigned long long drawsBefore = device.DrawCount();
            const unsigned long long verticesBefore = device.VertexCount();
            device.BeginScene();
            device.Clear(kClearTarget, 0xFF000000u, 1.0f, 0);
            if (!vertices.empty()) {
                const uint32_t count = uint32_t(vertices.size());
                // Four vertices make two triangles, hence count / 2: the 2000 sprites alone give
                // 8000 vertices and 4000 triangles.
                device.DrawIndexedPrimitiveUP(kTriangleList, 0, count, count / 2, indices.data(),
                                              vertices.data(), sizeof(Vertex));
            }
            device.EndScene();
            context->Present();
            // The read waits for the frame's pixels to be finished; without it the clocks could
            // stop while the driver still had work queued.
            context->ReadPixels(0, 0, 1, 1);
            if (frame > warmUp) {
                // The device's counters run on from frame to frame, so only their growth within
                // this frame is added.
                draws += device.DrawCount() - drawsBefore;
                drawn += device.VertexCount() - verticesBefore;
            }

            const double nowWall = Wall();
            const double nowCpu = Cpu();
            if (frame > warmUp) {
                wall.push_back((nowWall - lastWall) * 1000.0);
                cpu.push_back((nowCpu - lastCpu) * 1000.0);
            }
            // Updated during warm-up too, so the first measured frame starts where the last
            // warm-up frame ended. Each interval runs from frame end to frame end and so includes
            // moving the scene and building its quads.
            lastWall = nowWall;
            lastCpu = nowCpu;
            if (frame == warmUp)
                threadsBefore = ThreadCpuSeconds();
        }
        // Read while the context still exists, since the driver's threads may end with it and
        // their time would drop out of the sum.
        const ThreadCpu threadsAfter = ThreadCpuSeconds();
        figures.rasterCpuMean = (threadsAfter.raster - threadsBefore.raster) * 1000.0 / double(frames);
        figures.otherCpuMean = (threadsAfter.other - threadsBefore.other) * 1000.0 / double(frames);
        // Released in reverse order of creation, each before what it was made from, and all before
        // QuitVideo.
        texture.reset();
        context.reset();
        window.reset();

        double sum = 0;
        for (double w : wall)
            sum += w;
        figures.wallMean = sum / double(wall.size());
        // Reorders the times, which the mean above no longer needs. For an even count this picks
        // the upper of the two middle values: the third smallest of four.
        std::nth_element(wall.begin(), wall.begin() + std::ptrdiff_t(wall.size() / 2), wall.end());
        figures.wallMedian = wall[wall.size() / 2];
        sum = 0;
        for (double c : cpu)
            sum += c;
        figures.cpuMean = sum / double(cpu.size());
        figures.draws = double(draws) / double(frames);
        figures.vertices = double(drawn) / double(frames);
        figures.valid = frames > 0;
    }
    host::window::QuitVideo();
    return figures;
}

} // namespace floor_frame
