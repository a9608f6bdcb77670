// The engine's headline frame figure: one scene of 2,000 moving sprites from
// one atlas, 5,000 particles and a paragraph of text, drawn at 1024 x 768
// with vsync off through the engine's whole frame (the program main, its
// frame loop, update, drawing and present).
//
// The baseline is the same scene written for LOVE 11.4 (bench/love_frame),
// which this program runs in the same run when the love program is
// installed. Both draw through OpenGL on Mesa's llvmpipe with SDL's offscreen
// driver, and both end every frame by reading one pixel of the frame back, so
// that the frame's clock stops when its drawing is done. Per frame: the wall
// time (mean and median) and the process's CPU time (all threads: the
// software rasteriser's too), the draw calls and the vertices drawn; the
// benchmarks BM_SceneFrameRatio/<side>/<part> run the engine and the other
// side in turn, round by round, and give the engine's figures over the
// other's (below 1 is faster): the median over the rounds with its
// quartiles (_p25, _p75). A filter that names one side (BM_EngineSceneFrame,
// say) runs that side alone.
//
// The floor is the least a program can do to draw the same quads here
// (bench/floor_frame.h): one texture, one vertex array, one draw on the
// drawing device.
//
// Per frame as well, each side's CPU time split by thread: "raster_cpu_ms"
// is the software rasteriser's threads (llvmpipe's, which clear, shade,
// sample and blend the pixels and copy the frame to the window) and
// "other_cpu_ms" every other thread (the program, and the driver's vertex
// work and binning on the thread that draws); raster_cpu and other_cpu are
// the engine's over the other side's.
//
// Where the time goes, for the whole scene (eight rasteriser threads on a
// loaded 8-core machine; medians over three rounds of the runs taken in
// turn, each figure over the same round's):
// - against the floor, the engine's three draws take 0.95x its rasteriser
//   time for one draw, and its other threads 1.2x to 1.3x (0.5 to 0.7 ms a
//   frame more: the particle script, the sprites' batching, the frame
//   loop); against LOVE 0.86x and 0.2x;
// - changed one at a time in the engine's draw path, the rasteriser time
//   over the unchanged engine's: no blending anywhere (a wrong picture: the
//   sprites' edges are soft) 0.93x; every texture read as one white texel
//   0.99x; the back buffer without its depth and stencil, which no draw of
//   the scene uses, 0.99x; that, with the colour stored as BGRA (what the
//   rasteriser's 8-bit path for plain 2D draws asks for) 0.99x; and the
//   floor's quads in the engine's three draws rather than one, 0.97x the
//   floor's. Shader precision has nothing to give (GLSL 3.30 core, where
//   precision qualifiers do nothing, on a rasteriser that works in 32-bit
//   floats), and nothing is drawn twice: the full-screen fill is a clear and
//   the depth clear waits for a draw that tests depth, which never comes.
//   So three draws cost no more than one, blending is the one cause that
//   shows and the scene needs it;
// - blending a source that is opaque at every pixel gives the source: the
//   drawing device now leaves blending off there (a full-screen opaque quad
//   drawn over the floor's frame takes 0.98x the rasteriser time it took
//   blended; no draw of this scene is opaque);
// - the engine paces its frames to the display's rate unless told not to,
//   which costs it wall time whenever a frame takes less than a period (the
//   empty frame took 16.7 ms against the floor's 3.4 ms): this program turns
//   pacing off, as the other sides have none.
// Those two figures (0.69x LOVE's wall and CPU) were taken before still
// frames were left out and frames that change in part drawn there alone.
// Both made the engine write every frame's calls down, compare them with
// the frame on show and draw them from the record, and the busy frame
// dearer: 1.13x LOVE's wall, 1.03x its CPU, 2.08x the floor's other
// threads, on a quiet machine. Three costs came with it, each mended:
// - comparing a frame that changes everywhere triangle by triangle, boxing
//   each triangle that moved: the comparison now stops once what changed
//   covers the back buffer, and a frame drawn before its end (as this
//   program's read-back makes every frame) asks only whether it changed;
// - bounding every vertex of a batch through its transform: a transform
//   that keeps lines parallel bounds the box round the vertices instead;
// - the quad that gives the window its frame read each pixel's texel by
//   its coordinates, which the rasteriser shades in full (0.10x to 0.15x
//   of the whole frame's rasteriser time); a plain filtered read through
//   a nearest-texel sampler takes its copying fast path, as the
//   framebuffer copy before it did.
// And every particle effect compiled a line of script every frame to call
// its update. That brought the busy frame back to the cost it had before;
// the sprites then went on to cost less than they did there: a sprite's
// draw read its texture's size, slowness and coordinate rectangle under
// five locks of the texture's mutex (a third of the sprite's time), and
// now reads them under one, the batch asking a texture bound already for
// neither again. Last, the record itself went from the busy frame: a
// screen that changes everywhere frame after frame is drawn as its calls
// come, and recorded again now and then to see whether it has come to
// rest. Measured on an otherwise idle 8-core machine, this tree and the
// tree before still frames were left out (8aa73fa) run in turn, each
// against LOVE and the floor in its own run (medians over 7 rounds, five
// runs a side; the median run, then the range): CPU 0.91x (0.88x to 0.94x)
// LOVE's against 0.92x (0.90x to 0.94x) before, wall 0.89x (0.87x to
// 0.93x) against 0.97x (0.95x to 0.99x), the other threads 1.22x (1.15x to
// 1.25x) the floor's against 1.41x (1.32x to 1.46x), the rasteriser 0.98x
// (0.95x to 1.01x) the floor's against 0.96x (0.93x to 0.99x). On another
// quiet 8-core machine, three runs a side taken the same way: CPU 0.80x to
// 0.81x LOVE's against 0.81x to 0.83x, wall 0.61x to 0.62x against 0.64x to
// 0.72x, the other threads 1.06x to 1.10x the floor's against 1.17x to
// 1.20x, the rasteriser 0.97x to 0.98x against 0.97x. What the other
// threads still spend beyond the floor's is the engine's own work: the
// particle script, the sprites' quads and state, and the text.
//
// Each side draws the whole scene ("all") and each part of it over the
// empty frame (the clear, the present and the read-back): "empty",
// "sprites", "particles" and "text". The last benchmark prints a table of
// the median figures of every run made.
//
// The scene, the same on both sides:
// - sprites: 32 x 32 pictures, eight kinds packed into one atlas; sprite i
//   starts at a place and with a speed given by a small generator both sides
//   share, moves in steps of 1/60 s and bounces off the screen's edges;
// - particles: an emitter at the screen's centre throws 5,000 particles a
//   second, each living one second, at 50 to 100 pixels a second in any
//   direction, pulled down by 98 pixels a second squared, fading out; an
//   8 x 8 white picture;
// - text: one paragraph in DejaVu Sans at 24 pixels, 900 pixels wide, left
//   aligned, white, at (62, 540).
//
// A run measures steady frames: 64 frames run before the 60 that count, so
// that the fountain is full (a particle lives 63 frames of 16 ms) and the
// drawing's caches and shaders are warm; the spread the ratios report comes
// from the machine, round to round. A comparison runs up to 7 rounds of the
// two sides and stops before a round that would end past its budget of
// 240 s; three rounds always run. At a load of 40, where the whole scene
// takes 100 to 150 ms a frame, a run of 124 frames lasts 13 to 19 s and its
// start, and each BM_SceneFrameRatio/<side>/all keeps to its budget. Far
// beyond that (a load near 100, 0.37 to 0.55 s a frame) the three rounds
// alone take 330 to 450 s.

#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/engine_services.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_atlas.h"
#include "core/text/lua_particle_system.h"
#include "core/text/text_graphic.h"

#include "bench/floor_frame.h"
#include "bench/interleaved.h"
#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprites = 2000;
constexpr int kSpriteSize = 32;
constexpr int kWarmUpFrames = 64;
constexpr int kFrames = 60;

const char kParagraph[] =
    "The engine draws this paragraph with its vector fonts, over two thousand sprites that bounce "
    "around the screen and a fountain of five thousand particles. Every frame moves the sprites, "
    "runs the particle script, lays nothing out again and draws the whole scene, which is the work "
    "a busy screen of a casual game asks of it, frame after frame, with nothing waiting for the "
    "display.";

const char kEffect[] = R"lua(
RequireVelocity()
pLife = Allocate(1)
SetNumParticles(5100)
SetTexture("sprites/dot.png")
pVelocity:Init(f2dRadius(fRange(50, 100)))
pColor:Init(Color(1, 0.8, 0.3, 1))
pLife:Init(1.0)
SetUpGravity(98)
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pLife:Anim(pLife - fTimeScale(1))
pColor:Anim(fAlpha(pColor, pLife))
Anim(fExpire(fLess(pLife, 0)))
local emit = NewParticleGenerator()
function Update(seconds)
    CreateParticles(emit(5000, seconds * 1000))
end
)lua";

using floor_frame::Generator;
using floor_frame::kSpriteColours;
using floor_frame::kSpriteKinds;
using floor_frame::Sprite;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

using floor_frame::Figures;
using floor_frame::Part;

const Part kParts[] = {Part::kAll, Part::kEmpty, Part::kSprites, Part::kParticles, Part::kText};

const char* PartName(Part part)
{
    switch (part) {
    case Part::kEmpty:
        return "empty";
    case Part::kSprites:
        return "sprites";
    case Part::kParticles:
        return "particles";
    case Part::kText:
        return "text";
    default:
        return "all";
    }
}

// An RGBA picture of a soft-edged disc of the colour; white fills it whole.
bool WritePng(const std::string& path, int size, uint8_t r, uint8_t g, uint8_t b, bool disc)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(size) * 4);
    const float centre = float(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre);
            const float cover = disc ? std::clamp(centre - d, 0.0f, 1.0f) : 1.0f;
            uint8_t* p = &row[size_t(x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = uint8_t(std::lround(cover * 255.0f));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The program folder of the engine's run, with its pictures in assets/.
class Stage
{
public:
    Stage()
    {
        char pattern[] = "/tmp/vmr4_scene_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        for (const char* folder : {"/program/assets/sprites", "/data", "/home", "/run"})
            std::filesystem::create_directories(root + folder);
        std::ofstream(root + "/program/vmr4bench") << "";
        bool ok = WritePng(root + "/program/assets/sprites/dot.png", 8, 255, 255, 255, false);
        for (int kind = 0; kind < kSpriteKinds; ++kind)
            ok = WritePng(SpriteFile(kind), kSpriteSize, kSpriteColours[kind][0], kSpriteColours[kind][1],
                          kSpriteColours[kind][2], true) &&
                 ok;
        ready = ok;
    }
    ~Stage()
    {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    std::string SpriteFile(int kind) const
    {
        return root + "/program/assets/sprites/s" + std::to_string(kind) + ".png";
    }

    std::string root;
    bool ready = false;
};

// The engine's side of the run: the scene, made in the game's init, moved in
// its update and drawn in its draw.
struct EngineScene
{
    std::vector<Sprite> sprites = [] {
        Generator generator;
        return floor_frame::MakeSprites(generator, kSprites, kWidth, kHeight);
    }();
    std::shared_ptr<TTextureAtlas> atlas;
    std::shared_ptr<TTexture> kinds[kSpriteKinds];
    std::unique_ptr<TLuaParticleSystem> particles;
    std::unique_ptr<TTextGraphic> text;
    Part part = Part::kAll;
    int frames = 0;
    // The device's counts when the measured frames began.
    unsigned long long draws = 0;
    unsigned long long vertices = 0;
    std::vector<double> wall;
    std::vector<double> cpu;
    double lastWall = 0;
    double lastCpu = 0;
    // The threads' CPU time when the measured frames began, and its growth
    // until they ended.
    floor_frame::ThreadCpu threadsBefore;
    floor_frame::ThreadCpu threads;
    std::string error;
};

EngineScene* g_scene = nullptr;

bool SceneInit(const char*)
{
    EngineScene& scene = *g_scene;
    TPlatform::Instance()->SetDisplayMode(kWidth, kHeight, false, false, 0);
    scene.atlas = CreateTextureAtlas("scene");
    for (int kind = 0; kind < kSpriteKinds; ++kind)
        scene.atlas->AddImage(StrPrintf("sprites/s%d.png", kind));
    scene.atlas->Build(true);
    for (int kind = 0; kind < kSpriteKinds; ++kind) {
        scene.kinds[kind] = TTexture::Get(StrPrintf("sprites/s%d.png", kind));
        if (!scene.kinds[kind] || !scene.kinds[kind]->GetAtlasPage()) {
            scene.error = "the sprites are not on an atlas page";
            return false;
        }
    }
    scene.particles = std::make_unique<TLuaParticleSystem>();
    if (!scene.particles->Load(str(kEffect))) {
        scene.error = "the particle script did not load";
        return false;
    }
    const TColor white(1.0f, 1.0f, 1.0f, 1.0f);
    scene.text = TTextGraphic::Create(kParagraph, 900, 220, 0, TTextGraphic::kDefaultFontName, 24, &white);
    if (!scene.text) {
        scene.error = "the text could not be laid out";
        return false;
    }
    return true;
}

bool SceneEvent(const PlatformEvent*)
{
    return true;
}

void SceneUpdate(float)
{
    EngineScene& scene = *g_scene;
    // The frame before this one ended here: its whole time, loop included.
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    if (scene.frames > kWarmUpFrames) {
        scene.wall.push_back((wall - scene.lastWall) * 1000.0);
        scene.cpu.push_back((cpu - scene.lastCpu) * 1000.0);
    }
    scene.lastWall = wall;
    scene.lastCpu = cpu;
    if (scene.frames == kWarmUpFrames) {
        if (host::gpu::Context* device = TPlatform::Instance()->GetData()->framework.GetDevice()) {
            scene.draws = device->GetDrawingDevice().DrawCount();
            scene.vertices = device->GetDrawingDevice().VertexCount();
        }
        scene.threadsBefore = floor_frame::ThreadCpuSeconds();
    }
    ++scene.frames;
    floor_frame::MoveSprites(scene.sprites, kWidth, kHeight);
    scene.particles->Update(16);
}

void SceneDraw()
{
    EngineScene& scene = *g_scene;
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginDraw())
        return;
    // As the window manager starts its frames: depth cleared, then the
    // screen filled.
    renderer->ClearZBuffer(1.0f);
    const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    const TRect screen(0, 0, kWidth, kHeight);
    renderer->FillRect(&screen, &black);
    renderer->Begin2d();
    if (scene.part == Part::kAll || scene.part == Part::kSprites) {
        for (const Sprite& s : scene.sprites)
            scene.kinds[s.kind]->DrawSprite(s.x, s.y, 1.0f, 1.0f, 0.0f, 0);
    }
    if (scene.part == Part::kAll || scene.part == Part::kParticles)
        scene.particles->Draw(TVec3(512.0f, 384.0f, 0.0f));
    if (scene.part == Part::kAll || scene.part == Part::kText)
        scene.text->Draw(TVec2(62.0f, 540.0f), -1, 1.0f, 1.0f, nullptr);
    renderer->End2d();
    renderer->EndDraw(true);
    // The frame's drawing is done when its pixel can be read.
    if (host::gpu::Context* device = TPlatform::Instance()->GetData()->framework.GetDevice())
        benchmark::DoNotOptimize(device->ReadPixels(0, 0, 1, 1));
}

void SceneShutdown()
{
    EngineScene& scene = *g_scene;
    if (host::gpu::Context* device = TPlatform::Instance()->GetData()->framework.GetDevice()) {
        scene.draws = device->GetDrawingDevice().DrawCount() - scene.draws;
        scene.vertices = device->GetDrawingDevice().VertexCount() - scene.vertices;
    }
    const floor_frame::ThreadCpu after = floor_frame::ThreadCpuSeconds();
    scene.threads.raster = after.raster - scene.threadsBefore.raster;
    scene.threads.other = after.other - scene.threadsBefore.other;
    scene.text.reset();
    scene.particles.reset();
    for (auto& kind : scene.kinds)
        kind.reset();
    scene.atlas.reset();
}

Figures MeasureEngine(Part part)
{
    Figures figures;
    Stage stage;
    if (!stage.ready) {
        figures.error = "the scene's pictures could not be written";
        return figures;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", (stage.root + "/data").c_str(), 1);
    setenv("HOME", (stage.root + "/home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (stage.root + "/run").c_str(), 1);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(stage.root + "/program");
    SetSetting("programdir", (stage.root + "/program/").c_str());
    SetSetting("exepath", (stage.root + "/program/vmr4bench").c_str());
    SetSetting("gamename", "SceneBench");
    SetSetting("quitafterframes", StrPrintf("%d", kWarmUpFrames + kFrames + 1));
    // Frames follow one another at once, as the other sides' do: the engine
    // otherwise waits out the rest of each display period a frame leaves.
    SetSetting("framepacing", "0");
    InstallEngineServices();

    EngineScene scene;
    scene.part = part;
    g_scene = &scene;
    const int exitCode =
        RunApplication("", &SceneInit, &SceneEvent, &SceneDraw, &SceneUpdate, &SceneShutdown, true);
    g_scene = nullptr;
    EngineServices() = TEngineServices();
    ClearSettings();
    std::filesystem::current_path(cwd);

    if (!scene.error.empty()) {
        figures.error = scene.error;
    } else if (exitCode != 0 || scene.wall.size() < size_t(kFrames)) {
        figures.error = "the engine's run ended early";
    } else {
        figures.valid = true;
        figures.wallMean = Mean(scene.wall);
        figures.wallMedian = Median(scene.wall);
        figures.cpuMean = Mean(scene.cpu);
        // The counts ran from the first measured frame's start to the end.
        figures.draws = double(scene.draws) / double(scene.wall.size() + 1);
        figures.vertices = double(scene.vertices) / double(scene.wall.size() + 1);
        figures.rasterCpuMean = scene.threads.raster * 1000.0 / double(scene.wall.size() + 1);
        figures.otherCpuMean = scene.threads.other * 1000.0 / double(scene.wall.size() + 1);
    }
    return figures;
}

std::string LoveScriptFolder()
{
    if (const char* folder = std::getenv("QL_LOVE_FRAME"))
        return folder;
    // The script lies beside this file's source (whose name as compiled may
    // be relative to the build folder, which the program does not run in).
    return std::string(QL_BENCH_SOURCE_DIR) + "/love_frame";
}

Figures MeasureLove(Part part)
{
    Figures figures;
    if (std::system("command -v love >/dev/null 2>&1") != 0) {
        figures.error = "the love program is not installed";
        return figures;
    }
    // Without a game to run, love shows its own screen until it is closed.
    if (!std::filesystem::exists(LoveScriptFolder() + "/main.lua")) {
        figures.error = "the love script is missing";
        return figures;
    }
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 900 love '" +
                                LoveScriptFolder() + "' " + std::to_string(kWarmUpFrames) + " " +
                                std::to_string(kFrames) + " " + PartName(part) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        figures.error = "love could not be started";
        return figures;
    }
    char line[512];
    int frames = 0;
    bool found = false;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        if (std::sscanf(
                line, "frames=%d wall_mean_ms=%lf wall_median_ms=%lf cpu_mean_ms=%lf draws=%lf vertices=%lf",
                &frames, &figures.wallMean, &figures.wallMedian, &figures.cpuMean, &figures.draws,
                &figures.vertices) == 6)
            found = true;
        std::sscanf(line, "raster_cpu_ms=%lf other_cpu_ms=%lf", &figures.rasterCpuMean,
                    &figures.otherCpuMean);
    }
    const int status = pclose(pipe);
    figures.valid = found && status == 0 && frames == kFrames && figures.wallMean > 0;
    if (!figures.valid)
        figures.error = "love gave no figures";
    return figures;
}

enum class Side
{
    kEngine,
    kLove,
    kFloor,
};

const char* SideName(Side side)
{
    switch (side) {
    case Side::kLove:
        return "love";
    case Side::kFloor:
        return "floor";
    default:
        return "engine";
    }
}

// Every run of the program, by side and part: a side is run only by the
// benchmarks that name it, and the summary reports what was run.
std::map<std::pair<Side, Part>, std::vector<Figures>>& Runs()
{
    static std::map<std::pair<Side, Part>, std::vector<Figures>> runs;
    return runs;
}

const Figures& RunSide(Side side, Part part)
{
    Figures figures;
    switch (side) {
    case Side::kEngine:
        figures = MeasureEngine(part);
        break;
    case Side::kLove:
        figures = MeasureLove(part);
        break;
    case Side::kFloor:
        figures = floor_frame::Measure(part, kWarmUpFrames, kFrames, kWidth, kHeight);
        break;
    }
    std::vector<Figures>& runs = Runs()[{side, part}];
    runs.push_back(figures);
    return runs.back();
}

// The median of each figure over a side's valid runs of a part; invalid,
// with the last run's error, when none was valid.
Figures MedianOfRuns(Side side, Part part)
{
    const auto found = Runs().find({side, part});
    Figures median;
    if (found == Runs().end()) {
        median.error = "not run";
        return median;
    }
    std::vector<Figures> valid;
    for (const Figures& figures : found->second) {
        if (figures.valid)
            valid.push_back(figures);
        else
            median.error = figures.error;
    }
    if (valid.empty())
        return median;
    const auto of = [&valid](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& figures : valid)
            values.push_back(figures.*field);
        return Median(values);
    };
    median.valid = true;
    median.error.clear();
    median.wallMean = of(&Figures::wallMean);
    median.wallMedian = of(&Figures::wallMedian);
    median.cpuMean = of(&Figures::cpuMean);
    median.rasterCpuMean = of(&Figures::rasterCpuMean);
    median.otherCpuMean = of(&Figures::otherCpuMean);
    median.draws = of(&Figures::draws);
    median.vertices = of(&Figures::vertices);
    return median;
}

void Report(benchmark::State& state, const Figures& figures)
{
    if (!figures.valid) {
        state.SkipWithError(figures.error.c_str());
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(figures.wallMean / 1000.0);
    state.counters["wall_ms"] = figures.wallMean;
    state.counters["wall_median_ms"] = figures.wallMedian;
    state.counters["cpu_ms"] = figures.cpuMean;
    state.counters["fps"] = 1000.0 / figures.wallMean;
    state.counters["draws"] = figures.draws;
    state.counters["vertices"] = figures.vertices;
    if (figures.rasterCpuMean >= 0) {
        state.counters["raster_cpu_ms"] = figures.rasterCpuMean;
        state.counters["other_cpu_ms"] = figures.otherCpuMean;
    }
}

// One run of one side, on its own.
void SideFrame(benchmark::State& state, Side side, Part part)
{
    Report(state, RunSide(side, part));
}

// The engine against another side, the two run in turn round by round (the
// side that goes first alternating), each round's figures over the same
// round's: the median of each ratio over the rounds and its quartiles.
constexpr int kRounds = 7;
constexpr std::chrono::seconds kComparisonBudget{240};

void EngineAgainst(benchmark::State& state, Side other, Part part)
{
    std::vector<Figures> engine, baseline;
    std::string error;
    bench::Interleaved result;
    for (auto _ : state) {
        const auto run = [&error](Side side, Part part, std::vector<Figures>* runs) {
            const Figures& figures = RunSide(side, part);
            if (!figures.valid) {
                error = std::string(SideName(side)) + ": " + figures.error;
                return -1.0;
            }
            runs->push_back(figures);
            return figures.wallMean / 1000.0;
        };
        result =
            bench::RunInterleaved([&] { return run(Side::kEngine, part, &engine); },
                                  [&] { return run(other, part, &baseline); }, kRounds, kComparisonBudget);
    }
    if (result.ratios.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    result.Report(state, "wall");
    const auto ratios = [&](const std::string& name, double Figures::*field) {
        bench::Interleaved figure;
        for (size_t round = 0; round < result.ratios.size(); ++round) {
            const double over = baseline[round].*field;
            figure.ratios.push_back(over > 0 ? engine[round].*field / over : 0);
        }
        state.counters[name] = bench::Interleaved::Quantile(figure.ratios, 0.5);
        state.counters[name + "_p25"] = bench::Interleaved::Quantile(figure.ratios, 0.25);
        state.counters[name + "_p75"] = bench::Interleaved::Quantile(figure.ratios, 0.75);
    };
    ratios("wall_median", &Figures::wallMedian);
    ratios("cpu", &Figures::cpuMean);
    if (engine.front().rasterCpuMean > 0 && baseline.front().rasterCpuMean > 0) {
        ratios("raster_cpu", &Figures::rasterCpuMean);
        ratios("other_cpu", &Figures::otherCpuMean);
    }
}

std::string Ratio(double a, double b)
{
    return a >= 0 && b > 0 ? StrPrintf("%.2f", a / b).c_str() : std::string("-");
}

// Every figure of the run, one line a part and side (the median over the
// side's runs), then the ratios of those medians. It runs nothing itself.
void Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    std::printf("\n%-10s %-7s %5s %9s %11s %9s %10s %9s %7s %9s\n", "part", "side", "runs", "wall_ms",
                "median_ms", "cpu_ms", "raster_ms", "other_ms", "draws", "vertices");
    for (Part part : kParts) {
        for (Side side : {Side::kEngine, Side::kLove, Side::kFloor}) {
            const auto found = Runs().find({side, part});
            if (found == Runs().end())
                continue;
            const Figures f = MedianOfRuns(side, part);
            if (f.valid)
                std::printf("%-10s %-7s %5zu %9.3f %11.3f %9.3f %10.3f %9.3f %7.1f %9.0f\n", PartName(part),
                            SideName(side), found->second.size(), f.wallMean, f.wallMedian, f.cpuMean,
                            f.rasterCpuMean, f.otherCpuMean, f.draws, f.vertices);
            else
                std::printf("%-10s %-7s %s\n", PartName(part), SideName(side), f.error.c_str());
        }
    }
    std::printf("\n%-10s %-6s %9s %9s %9s %9s %9s\n", "part", "vs", "wall", "median", "cpu", "raster",
                "other");
    for (Part part : kParts) {
        const Figures e = MedianOfRuns(Side::kEngine, part);
        for (Side side : {Side::kLove, Side::kFloor}) {
            const Figures o = MedianOfRuns(side, part);
            if (!e.valid || !o.valid)
                continue;
            std::printf("%-10s %-6s %9s %9s %9s %9s %9s\n", PartName(part), SideName(side),
                        Ratio(e.wallMean, o.wallMean).c_str(), Ratio(e.wallMedian, o.wallMedian).c_str(),
                        Ratio(e.cpuMean, o.cpuMean).c_str(), Ratio(e.rasterCpuMean, o.rasterCpuMean).c_str(),
                        Ratio(e.otherCpuMean, o.otherCpuMean).c_str());
        }
    }
    std::fflush(stdout);
}

// Each side's run of a part on its own, then the engine against each other
// side part by part; a filter that names one side runs that side alone.
const bool g_registered = [] {
    for (Part part : kParts) {
        const std::string name = PartName(part);
        for (Side side : {Side::kEngine, Side::kLove, Side::kFloor}) {
            std::string title = SideName(side);
            title[0] = char(title[0] - 'a' + 'A');
            benchmark::RegisterBenchmark(("BM_" + title + "SceneFrame/" + name).c_str(), SideFrame, side,
                                         part)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (Part part : kParts) {
        for (Side other : {Side::kLove, Side::kFloor}) {
            benchmark::RegisterBenchmark(
                (std::string("BM_SceneFrameRatio/") + SideName(other) + "/" + PartName(part)).c_str(),
                EngineAgainst, other, part)
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    benchmark::RegisterBenchmark("BM_SceneFrameSummary", Summary)->Iterations(1);
    return true;
}();

} // namespace
