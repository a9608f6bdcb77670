// 10,000 live particles updated and drawn per frame.
//
// Two comparisons, each measured in the same run:
// - against another engine's particle system: the same effect in LOVE 11.4
//   (bench/love_particles, run by this program beside it when the love
//   program is installed, which runs a batch of frames whenever asked). Both
//   draw through OpenGL on Mesa's llvmpipe with SDL's offscreen driver,
//   every pixel but one cut away, and end each frame by reading that pixel
//   back, so the frame's time includes the drawing. The two run a batch in
//   turn, round by round, the side that goes first alternating; the ratios
//   are the rounds' medians, reported as the counters vs_love_* (below 1 is
//   faster);
// - against the same effect written directly in C++, drawn to a device that
//   discards what it is given: what compiling expressions into node streams
//   costs over code made for the one effect.
//
// The effect: an emitter at the screen's centre throws 10,000 particles a
// second, each living 1.1 seconds (so the 10,000 records stay full), at a
// speed of 50 to 100 pixels a second in any direction, pulled down by 98
// pixels a second squared, in one colour that fades out with the particle's
// life; an 8 x 8 pixel image. A frame is 16 ms.

#include "core/platform/mersenne_twister.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/null_render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"
#include "core/renderer/vertex_array.h"
#include "core/text/lua_particle_system.h"
#include "core/text/particle_renderer.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;

namespace {

constexpr int kParticles = 10000;
constexpr unsigned kFrameMs = 16;
const TVec3 kOrigin(512.0f, 384.0f, 0.0f);

const char kEffect[] = R"lua(
RequireVelocity()
pLife = Allocate(1)
SetNumParticles(10160)
pVelocity:Init(f2dRadius(fRange(50, 100)))
pColor:Init(Color(1, 0.8, 0.3, 1))
pLife:Init(1.1)
SetUpGravity(98)
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pLife:Anim(pLife - fTimeScale(1))
pColor:Anim(fAlpha(pColor, pLife))
Anim(fExpire(fLess(pLife, 0)))
local emit = NewParticleGenerator()
function Update(seconds)
    CreateParticles(emit(10000, seconds * 1000))
end
)lua";

// A batch of frames of the other engine's particle system on the same
// effect, in microseconds per frame: medians over the frames (other work on
// the machine lands on a few frames of either side), and the process's CPU
// time as a mean.
struct LoveBatch
{
    double updateUs = 0;
    double drawUs = 0;
    double frameUs = 0;
    double processCpuUs = 0;
    int live = 0;
};

std::string LoveScriptFolder()
{
    if (const char* folder = std::getenv("QL_LOVE_PARTICLES")) {
        return folder;
    }
    // The script lies beside this file's source (whose name as compiled may
    // be relative to the build folder, which the program does not run in).
    return std::string(QL_BENCH_SOURCE_DIR) + "/love_particles";
}

// The love program running the effect beside this one, one batch of frames
// whenever asked.
class LoveParticles
{
public:
    LoveParticles()
    {
        if (std::system("command -v love >/dev/null 2>&1") != 0) {
            error = "the love program is not installed";
            return;
        }
        int toLove[2], fromLove[2];
        if (pipe(toLove) != 0) {
            error = "no pipe to love";
            return;
        }
        if (pipe(fromLove) != 0) {
            close(toLove[0]);
            close(toLove[1]);
            error = "no pipe from love";
            return;
        }
        const std::string folder = LoveScriptFolder();
        m_pid = fork();
        if (m_pid == 0) {
            dup2(toLove[0], 0);
            dup2(fromLove[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd : {toLove[0], toLove[1], fromLove[0], fromLove[1], null})
                close(fd);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execlp("love", "love", folder.c_str(), "0", "scissor", "batches", nullptr);
            _exit(127);
        }
        close(toLove[0]);
        close(fromLove[1]);
        m_to = fdopen(toLove[1], "w");
        m_from = fdopen(fromLove[0], "r");
        if (m_pid < 0 || m_to == nullptr || m_from == nullptr)
            error = "love could not be started";
    }
    ~LoveParticles()
    {
        // Its input ends: it ends.
        if (m_to != nullptr)
            fclose(m_to);
        if (m_from != nullptr)
            fclose(m_from);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    bool Ok() const { return error.empty(); }

    // Runs the frames; false when it gave no figures.
    bool Batch(int frames, LoveBatch& batch)
    {
        if (!Ok())
            return false;
        std::fprintf(m_to, "%d\n", frames);
        std::fflush(m_to);
        char line[512];
        if (std::fgets(line, sizeof(line), m_from) == nullptr ||
            std::sscanf(line, "batch update_us=%lf draw_us=%lf frame_us=%lf process_cpu_us=%lf live=%d",
                        &batch.updateUs, &batch.drawUs, &batch.frameUs, &batch.processCpuUs,
                        &batch.live) != 5 ||
            batch.frameUs <= 0) {
            error = "love gave no figures";
            return false;
        }
        return true;
    }

    std::string error;

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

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

// Takes every call and draws nothing.
class NullDevice : public TNullRenderDevice
{
public:
    unsigned GetMaxPrimitiveCount() const override { return 1000000; }
    void DrawPrimitive(int, TVertexArray& vertices) override { benchmark::DoNotOptimize(vertices.GetData()); }
    void DrawIndexedPrimitive(int, TVertexArray& vertices, const uint16_t*, unsigned) override
    {
        benchmark::DoNotOptimize(vertices.GetData());
    }
    void SetViewport(int, int, int, int) override {}
    str GetOption(const str&) const override { return str("0"); }
};

TRenderer* MakeRenderer()
{
    TRenderer* renderer = TRenderer::CreateInstance(std::make_unique<NullDevice>());
    renderer->SetOption(str("initcache"), str("1"));
    renderer->SetOption(str("width"), str("1024"));
    renderer->SetOption(str("height"), str("768"));
    return renderer;
}

template <class Draw> void DrawFrame(TRenderer& renderer, Draw draw)
{
    renderer.BeginDraw();
    renderer.Begin2d();
    draw();
    renderer.End2d();
    renderer.EndDraw();
}

// The scripted effect, warmed up until its records are full.
struct ScriptedEffect
{
    ScriptedEffect()
    {
        const uint32_t key[4] = {1, 2, 3, 4};
        TLuaParticleSystem::SeedSharedRandom(key, 4);
        system.Load(str(kEffect));
        for (int frame = 0; frame < 120; ++frame) {
            system.Update(kFrameMs);
        }
    }
    TLuaParticleSystem system;
};

void BM_ScriptedParticlesFrame(benchmark::State& state)
{
    TRenderer* renderer = MakeRenderer();
    {
        ScriptedEffect effect;
        for (auto _ : state) {
            effect.system.Update(kFrameMs);
            DrawFrame(*renderer, [&] { effect.system.Draw(kOrigin); });
        }
        state.counters["live"] = effect.system.GetParticleCount();
    }
    TRenderer::DestroyInstance();
}

void BM_ScriptedParticlesUpdate(benchmark::State& state)
{
    ScriptedEffect effect;
    std::vector<double> updates;
    for (auto _ : state) {
        const double wall0 = WallSeconds();
        effect.system.Update(kFrameMs);
        updates.push_back((WallSeconds() - wall0) * 1e6);
    }
    state.counters["live"] = effect.system.GetParticleCount();
    state.counters["median_us"] = Median(updates);
}

void BM_ScriptedParticlesDraw(benchmark::State& state)
{
    TRenderer* renderer = MakeRenderer();
    {
        ScriptedEffect effect;
        for (auto _ : state) {
            DrawFrame(*renderer, [&] { effect.system.Draw(kOrigin); });
        }
        state.counters["live"] = effect.system.GetParticleCount();
    }
    TRenderer::DestroyInstance();
}

// The baseline: the same effect as plain C++ over an array of structures,
// drawn as the same quads through the same renderer.
struct NativeParticle
{
    float x, y, vx, vy, life;
    float r, g, b, a;
};

class NativeEffect
{
public:
    NativeEffect() : m_indices(size_t(kParticles) * 6)
    {
        m_random.SeedByArray(kKey, 4);
        m_particles.reserve(kParticles);
        m_vertices.resize(size_t(kParticles) * 4);
        for (int q = 0; q < kParticles; ++q) {
            const uint16_t b = uint16_t(4 * q);
            const uint16_t quad[6] = {
                b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
            std::copy(quad, quad + 6, &m_indices[size_t(q) * 6]);
        }
        for (int frame = 0; frame < 120; ++frame) {
            Update(kFrameMs);
        }
    }

    void Update(unsigned ms)
    {
        const float dt = float(ms) / 1000.0f;
        m_accumulator += float(ms);
        const int emit = int(std::floor(m_accumulator / 1000.0f * 10000.0f));
        m_accumulator -= std::floor(float(emit) * 1000.0f / 10000.0f);
        for (int i = 0; i < emit && int(m_particles.size()) < kParticles; ++i) {
            const float speed = 50.0f + 50.0f * Unit();
            const float angle = Unit() * 2.0f * 3.14159265f;
            m_particles.push_back(
                {0, 0, speed * std::cos(angle), speed * std::sin(angle), 1.1f, 1, 0.8f, 0.3f, 1});
        }
        size_t write = 0;
        for (size_t read = 0; read < m_particles.size(); ++read) {
            NativeParticle p = m_particles[read];
            p.vy += 98.0f * dt;
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            p.life -= dt;
            p.a = p.life;
            if (p.life >= 0.0f) {
                m_particles[write++] = p;
            }
        }
        m_particles.resize(write);
    }

    void Draw(TRenderer& renderer)
    {
        std::shared_ptr<T2dEffect> effect = renderer.GetDefault2dEffect();
        effect->SetBlendMode(0);
        const float cx = kOrigin.x - 0.5f;
        const float cy = kOrigin.y - 0.5f;
        T2dVertex* out = m_vertices.data();
        for (auto it = m_particles.rbegin(); it != m_particles.rend(); ++it) {
            const TColor32 colour(TColor(it->r, it->g, it->b, it->a));
            const float x = it->x + cx;
            const float y = it->y + cy;
            const float corners[4][4] = {
                {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
            for (const auto& c : corners) {
                *out++ = T2dVertex{x + c[0], y + c[1], 0.0f, colour.argb, c[2], c[3]};
            }
        }
        const int quads = int(m_particles.size());
        for (int first = 0; first < quads; first += 16383) {
            const int n = std::min(16383, quads - first);
            TVertexArray array = TVertexArray::From2dVertices(&m_vertices[size_t(first) * 4], n * 4);
            renderer.DrawIndexedVertices(kTriangleList, array, m_indices.data(), unsigned(n * 6));
        }
    }

    size_t Count() const { return m_particles.size(); }

private:
    static constexpr uint32_t kKey[4] = {1, 2, 3, 4};

    float Unit() { return float(m_random.Next() * (1.0 / 4294967296.0)); }

    MersenneTwister m_random;
    std::vector<NativeParticle> m_particles;
    std::vector<T2dVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    float m_accumulator = 0.0f;
};

void BM_NativeParticlesFrame(benchmark::State& state)
{
    TRenderer* renderer = MakeRenderer();
    NativeEffect effect;
    for (auto _ : state) {
        effect.Update(kFrameMs);
        DrawFrame(*renderer, [&] { effect.Draw(*renderer); });
    }
    state.counters["live"] = double(effect.Count());
    TRenderer::DestroyInstance();
}

class GpuHost final : public TDeviceHost
{
public:
    explicit GpuHost(host::gpu::Device* device) : m_device(device) {}
    host::gpu::Device* GetDevice() override { return m_device; }
    TPoint GetDrawOffset() override { return TPoint(); }
    bool GetViewportScale(float*) override { return false; }

private:
    host::gpu::Device* m_device;
};

// A white 8 x 8 image in a texture of the context.
class GpuTexture final : public TTexture
{
public:
    explicit GpuTexture(host::gpu::Device& device)
    {
        host::gpu::TextureDesc desc;
        desc.width = kSize;
        desc.height = kSize;
        device.CreateTexture(desc, &data.deviceTexture);
        std::vector<uint32_t> texels(kSize * kSize, 0xFFFFFFFFu);
        data.deviceTexture->Write(0, 0, kSize, kSize, texels.data(), kSize);
        data.width = data.textureWidth = kSize;
        data.height = data.textureHeight = kSize;
        SetLoadState(kLoaded);
    }
    int GetWidth() const override { return kSize; }
    int GetHeight() const override { return kSize; }
    str GetName() const override { return "particle"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }

    static constexpr int kSize = 8;
    TTextureData data;
};

// The renderer on an offscreen OpenGL context of the logical screen's size,
// drawing into one pixel only.
struct GpuScene
{
    GpuScene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        if (!host::window::InitVideo(&error)) {
            return;
        }
        video = true;
        host::window::Window::Options options;
        options.width = 1024;
        options.height = 768;
        window = host::window::Window::Create(options, &error);
        if (!window) {
            return;
        }
        context = host::gpu::Context::Create(*window, {1024, 768}, 0, &error);
        if (!context) {
            return;
        }
        TTextureHooks hooks;
        hooks.getData = [](const TTexture& texture) -> TTextureData* {
            auto* gpu = dynamic_cast<const GpuTexture*>(&texture);
            return gpu ? const_cast<TTextureData*>(&gpu->data) : nullptr;
        };
        SetTextureHooks(hooks);
        auto impl = std::make_unique<TRendererImpl>(std::make_unique<GpuHost>(&context->GetDrawingDevice()));
        impl->SetTargetSize(1024, 768);
        renderer = TRenderer::CreateInstance(std::move(impl));
        renderer->SetOption(str("initcache"), str("1"));
        renderer->SetOption(str("width"), str("1024"));
        renderer->SetOption(str("height"), str("768"));
        renderer->PushViewport(TRect(0, 0, 1024, 768));
        renderer->PushClipRect(TRect(0, 0, 1, 1));
        texture = std::make_shared<GpuTexture>(context->GetDrawingDevice());
    }
    ~GpuScene()
    {
        texture.reset();
        if (renderer != nullptr) {
            TRenderer::DestroyInstance();
        }
        SetTextureHooks(TTextureHooks());
        context.reset();
        window.reset();
        if (video) {
            host::window::QuitVideo();
        }
    }

    // Ends the frame once the pixel it drew is back.
    void Finish() { benchmark::DoNotOptimize(context->ReadPixels(0, 0, 1, 1)); }

    bool video = false;
    std::unique_ptr<host::window::Window> window;
    std::unique_ptr<host::gpu::Context> context;
    TRenderer* renderer = nullptr;
    std::shared_ptr<GpuTexture> texture;
};

// The scripted effect drawn as the other engine draws its own, a batch of
// frames in turn with the other engine's batch.
constexpr int kBatchFrames = 200;
constexpr int kLoveRounds = 21;
constexpr std::chrono::seconds kLoveTimeLimit{60};

void BM_ScriptedParticlesFrameOnGlAgainstLove(benchmark::State& state)
{
    GpuScene scene;
    if (scene.renderer == nullptr) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    LoveParticles love;
    if (!love.Ok()) {
        state.SkipWithError(love.error.c_str());
        return;
    }
    std::vector<LoveBatch> ours, theirs;
    int live = 0;
    {
        ScriptedEffect effect;
        effect.system.GetRenderer().SetTexture(scene.texture);
        const auto batch = [&] {
            std::vector<double> updates, draws, totals;
            const double cpu0 = ProcessCpuSeconds();
            for (int frame = 0; frame < kBatchFrames; ++frame) {
                const double wall0 = WallSeconds();
                effect.system.Update(kFrameMs);
                const double wall1 = WallSeconds();
                DrawFrame(*scene.renderer, [&] { effect.system.Draw(kOrigin); });
                scene.Finish();
                const double wall2 = WallSeconds();
                updates.push_back((wall1 - wall0) * 1e6);
                draws.push_back((wall2 - wall1) * 1e6);
                totals.push_back((wall2 - wall0) * 1e6);
            }
            LoveBatch figures;
            figures.processCpuUs = (ProcessCpuSeconds() - cpu0) / kBatchFrames * 1e6;
            figures.updateUs = Median(updates);
            figures.drawUs = Median(draws);
            figures.frameUs = Median(totals);
            ours.push_back(figures);
            return figures.frameUs * 1e-6;
        };
        const auto other = [&] {
            LoveBatch figures;
            if (!love.Batch(kBatchFrames, figures))
                return -1.0;
            theirs.push_back(figures);
            return figures.frameUs * 1e-6;
        };
        bench::Interleaved result;
        for (auto _ : state)
            result = bench::RunInterleaved(batch, other, kLoveRounds, kLoveTimeLimit);
        live = effect.system.GetParticleCount();
        if (result.ratios.empty()) {
            state.SkipWithError(love.error.empty() ? "no round ran" : love.error.c_str());
            return;
        }
        result.Report(state, "vs_love_frame");
    }
    const auto ratio = [&](const char* name, double LoveBatch::*figure) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
            ratios.push_back(ours[i].*figure / theirs[i].*figure);
        state.counters[name] = bench::Interleaved::Quantile(ratios, 0.5);
    };
    ratio("vs_love_update", &LoveBatch::updateUs);
    ratio("vs_love_draw", &LoveBatch::drawUs);
    ratio("vs_love_process_cpu", &LoveBatch::processCpuUs);
    const auto median = [](const std::vector<LoveBatch>& batches, double LoveBatch::*figure) {
        std::vector<double> values;
        for (const LoveBatch& each : batches)
            values.push_back(each.*figure);
        return Median(values);
    };
    state.counters["frame_us"] = median(ours, &LoveBatch::frameUs);
    state.counters["update_us"] = median(ours, &LoveBatch::updateUs);
    state.counters["draw_us"] = median(ours, &LoveBatch::drawUs);
    state.counters["love_frame_us"] = median(theirs, &LoveBatch::frameUs);
    state.counters["love_process_cpu_us"] = median(theirs, &LoveBatch::processCpuUs);
    state.counters["live"] = live;
    state.counters["love_live"] = theirs.empty() ? 0 : theirs.back().live;
}

} // namespace

BENCHMARK(BM_ScriptedParticlesFrameOnGlAgainstLove)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ScriptedParticlesFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptedParticlesUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptedParticlesDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeParticlesFrame)->Unit(benchmark::kMicrosecond);
