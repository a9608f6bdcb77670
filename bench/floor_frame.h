#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The floor of the scene frame benchmark: the least a program can do to draw
// the scene's quads on this machine. It draws them straight on the drawing
// device (host/gpu), with nothing of the engine above it: one texture
// holding the sprites, the particle dot and a glyph, one vertex array of
// four corners a quad rebuilt every frame, one indexed draw through the
// device's texture x colour program, into the back buffer that is then
// shown in the window; and, like both engines, one pixel read back to end
// the frame.
namespace floor_frame {

// The small generator every side of the benchmark shares: the same sprites
// start at the same places with the same speeds.
struct Generator
{
    uint32_t state = 12345;
    float Next()
    {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) & 0xffff) / 65536.0f;
    }
};

struct Sprite
{
    float x, y, vx, vy;
    int kind;
};

// The sprites' kinds and their colours, the same on every side.
constexpr int kSpriteKinds = 8;
constexpr uint8_t kSpriteColours[kSpriteKinds][3] = {{240, 80, 80},  {80, 200, 90},  {90, 120, 240},
                                                     {240, 200, 60}, {200, 90, 220}, {60, 210, 210},
                                                     {250, 140, 40}, {230, 230, 230}};

// The sprites as every side starts them, drawn from the generator: a place
// within 16 pixels of the edges of width x height, a speed and a kind each.
std::vector<Sprite> MakeSprites(Generator& generator, int count, int width, int height);
// One step of 1/60 s: each sprite moves, bouncing off the edges.
void MoveSprites(std::vector<Sprite>& sprites, int width, int height);

// Which quads a frame draws over its clear.
enum class Part
{
    kEmpty,
    kSprites,
    kParticles,
    kText,
    kAll,
};

struct Figures
{
    bool valid = false;
    std::string error;
    // Per frame, in milliseconds.
    double wallMean = 0;
    double wallMedian = 0;
    double cpuMean = 0;
    // Per frame, in milliseconds: the CPU time of the software rasteriser's
    // threads (llvmpipe's, which shade and blend the pixels) and of all the
    // process's other threads (the program, and the driver's vertex work and
    // binning on the calling thread); -1 when not known.
    double rasterCpuMean = -1;
    double otherCpuMean = -1;
    // Per frame.
    double draws = 0;
    double vertices = 0;
};

// The CPU seconds this process's threads have run so far: those of the
// software rasteriser (threads named "llvmpipe-N") and the others.
struct ThreadCpu
{
    double raster = 0;
    double other = 0;
};
ThreadCpu ThreadCpuSeconds();

// Runs warmUp frames, then measures frames more, at width x height.
Figures Measure(Part part, int warmUp, int frames, int width, int height);

} // namespace floor_frame
