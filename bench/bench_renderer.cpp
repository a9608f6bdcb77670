// The renderer's headline figure: a frame of 10,000 sprites, drawn through
// the front end and its draw cache, against the same quads handed to the
// device layer as a plain program would: one vertex buffer, one draw for
// each run of quads on one texture. Sprites come from one atlas page (which
// batches into one submission on both sides) or alternate between two
// textures (which cannot batch, on either side).
//
// The device layer runs over a device that only counts ("submissions" is
// draws reaching it per frame), which gives the engine's own CPU time, and
// over the OpenGL device on an offscreen window (Mesa's software driver),
// which adds what each submission costs a real driver; there the two take
// turns batch by batch and are timed in the process's CPU time, the
// driver's threads included. Sprites are 4 pixels
// square so that rasterising stays small beside the submissions.

#include "core/assets/asset_manager.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/vertex_array.h"
#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QL50;

constexpr int kSprites = 10000;
constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// A device that accepts everything and counts draws.
class CountingGpu final : public host::gpu::Device
{
public:
    using Result = host::gpu::Result;

    CountingGpu() { m_caps.maxPrimitiveCount = 0xFFFFF; }

    const host::gpu::Caps& GetCaps() const override { return m_caps; }
    std::string GetAdapterDescription() const override { return "counting"; }
    Result BeginScene() override { return host::gpu::kOk; }
    Result EndScene() override { return host::gpu::kOk; }
    Result SetRenderState(uint32_t, uint32_t) override { return host::gpu::kOk; }
    Result SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return host::gpu::kOk; }
    Result SetSamplerState(uint32_t, uint32_t, uint32_t) override { return host::gpu::kOk; }
    Result SetTexture(uint32_t, std::shared_ptr<host::gpu::Texture>) override { return host::gpu::kOk; }
    Result SetTransform(uint32_t, const host::gpu::Matrix&) override { return host::gpu::kOk; }
    Result GetTransform(uint32_t, host::gpu::Matrix*) override { return host::gpu::kOk; }
    Result SetViewport(const host::gpu::Viewport& viewport) override
    {
        m_viewport = viewport;
        return host::gpu::kOk;
    }
    Result GetViewport(host::gpu::Viewport* viewport) override
    {
        *viewport = m_viewport;
        return host::gpu::kOk;
    }
    Result SetScissorRect(const host::gpu::Rectangle&) override { return host::gpu::kOk; }
    Result Clear(uint32_t, uint32_t, float, uint32_t) override { return host::gpu::kOk; }
    Result LightEnable(uint32_t, bool) override { return host::gpu::kOk; }
    Result SetLight(uint32_t, const host::gpu::Light&) override { return host::gpu::kOk; }
    Result SetMaterial(const host::gpu::Material&) override { return host::gpu::kOk; }
    Result SetVertexFormat(uint32_t) override { return host::gpu::kOk; }
    Result DrawPrimitiveUP(uint32_t, uint32_t, const void* vertices, uint32_t) override
    {
        benchmark::DoNotOptimize(vertices);
        ++draws;
        return host::gpu::kOk;
    }
    Result DrawIndexedPrimitiveUP(uint32_t, uint32_t, uint32_t, uint32_t, const uint16_t*, const void*,
                                  uint32_t) override
    {
        ++draws;
        return host::gpu::kOk;
    }
    Result CreateTexture(const host::gpu::TextureDesc&, std::shared_ptr<host::gpu::Texture>*) override
    {
        return host::gpu::kNotAvailable;
    }
    Result CreateCubeTexture(int, std::shared_ptr<host::gpu::CubeTexture>*) override
    {
        return host::gpu::kNotAvailable;
    }
    Result SetRenderTarget(std::shared_ptr<host::gpu::Texture>) override { return host::gpu::kOk; }
    std::shared_ptr<host::gpu::Texture> GetRenderTarget() const override { return nullptr; }
    Result ReadBackBuffer(int, int, uint32_t*) override { return host::gpu::kNotAvailable; }
    Result SetCursorProperties(int, int, host::gpu::Texture&) override { return host::gpu::kOk; }
    void SetCursorPosition(int, int) override {}
    void GetCursorPosition(int* x, int* y) override { *x = *y = 0; }
    void GetClientSize(int* width, int* height) override
    {
        *width = 1024;
        *height = 768;
    }

    long draws = 0;

private:
    host::gpu::Caps m_caps;
    host::gpu::Viewport m_viewport;
};

// Hands the device layer whichever device the benchmark draws on.
class SwitchHost final : public TDeviceHost
{
public:
    explicit SwitchHost(host::gpu::Device** device) : m_device(device) {}
    host::gpu::Device* GetDevice() override { return *m_device; }
    TPoint GetDrawOffset() override { return TPoint(); }
    bool GetViewportScale(float*) override { return false; }

private:
    host::gpu::Device** m_device;
};

// A texture, or a region of an atlas page.
class BenchTexture final : public TTexture
{
public:
    BenchTexture(int width, int height, std::shared_ptr<TTexture> page, const float uv[4])
        : m_width(width), m_height(height), m_page(std::move(page))
    {
        for (int i = 0; i < 4; ++i)
            m_uv[i] = uv[i];
    }

    bool Load() override { return true; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    str GetName() const override { return str(); }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float out[4], bool* rotated) const override
    {
        if (!m_page)
            return false;
        for (int i = 0; i < 4; ++i)
            out[i] = m_uv[i];
        *rotated = false;
        return true;
    }
    std::shared_ptr<TTexture> GetAtlasPage() const override { return m_page; }
    TPoint GetTextureSize() const override { return TPoint(m_width, m_height); }

private:
    int m_width;
    int m_height;
    std::shared_ptr<TTexture> m_page;
    float m_uv[4];
};

// One renderer over the counting device for the whole program.
struct Scene
{
    Scene()
    {
        current = &gpu;
        auto impl = std::make_unique<TRendererImpl>(std::make_unique<SwitchHost>(&current));
        device = impl.get();
        renderer = TRenderer::CreateInstance(std::move(impl));
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", "1024");
        renderer->SetOption("height", "768");
        device->SetTargetSize(1024, 768);
        renderer->PushViewport(TRect(0, 0, 1024, 768));

        const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        page = Make(1024, 1024, nullptr, whole);
        for (int i = 0; i < 16; ++i) {
            const float uv[4] = {float(i % 4) * 0.25f, float(i / 4) * 0.25f, 0.25f, 0.25f};
            regions.push_back(Make(64, 64, page, uv));
        }
        pair[0] = Make(256, 256, nullptr, whole);
        pair[1] = Make(256, 256, nullptr, whole);
        for (const std::shared_ptr<TTexture>& region : regions)
            plainRegions.push_back(Plain(region));
        plainPair[0] = Plain(pair[0]);
        plainPair[1] = Plain(pair[1]);
        plainVertices.reserve(4 * kSprites);
        plainIndices.reserve(6 * kSprites);
    }

    std::shared_ptr<TTexture> Make(int width, int height, std::shared_ptr<TTexture> pageOf, const float uv[4])
    {
        auto texture = std::make_shared<BenchTexture>(width, height, std::move(pageOf), uv);
        texture->LoadNow();
        return texture;
    }

    // The quad of sprite i, its texture coordinates the corners uv gives
    // (left, top, right, bottom).
    static void Quad(int i, T2dVertex out[4], const float uv[4] = kWhole)
    {
        float x = float(i % 100) * 10.0f;
        float y = float(i / 100) * 7.0f;
        TVec2 corners[4] = {TVec2(0, 0), TVec2(4, 0), TVec2(4, 4), TVec2(0, 4)};
        TMat3 transform;
        BuildQuadVertices(TVec2(x, y), out, corners, uv, &transform, 1.0f, nullptr);
    }

    const std::shared_ptr<TTexture>& SpriteTexture(bool atlas, int i) const
    {
        return atlas ? regions[size_t(i) % regions.size()] : pair[i & 1];
    }

    // What a plain program keeps for a sprite's picture: the texture it
    // binds (an atlas region's page) and the picture's corners on it.
    struct PlainPicture
    {
        std::shared_ptr<TTexture> bound;
        float uv[4];
    };

    PlainPicture Plain(const std::shared_ptr<TTexture>& texture) const
    {
        PlainPicture picture{texture->GetAtlasPage() ? texture->GetAtlasPage() : texture, {0, 0, 1, 1}};
        float place[4];
        bool rotated = false;
        if (texture->GetUVTransform(place, &rotated)) {
            const float corners[4] = {place[0], place[1], place[0] + place[2], place[1] + place[3]};
            std::copy(corners, corners + 4, picture.uv);
        }
        return picture;
    }

    const PlainPicture& SpritePicture(bool atlas, int i) const
    {
        return atlas ? plainRegions[size_t(i) % plainRegions.size()] : plainPair[i & 1];
    }

    // Draws on the OpenGL device from now on; false when there is none.
    bool UseGl()
    {
        if (!glDevice) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            std::string error;
            if (!host::window::InitVideo(&error))
                return false;
            host::window::Window::Options options;
            options.title = "bench";
            options.width = 1024;
            options.height = 768;
            window = host::window::Window::Create(options, &error);
            if (window)
                context = host::gpu::Context::Create(*window, {1024, 768}, 0, &error);
            if (context)
                glDevice = host::gpu::GlDevice::Create(*context, &error);
            if (!glDevice)
                return false;
            context->SetSwapInterval(0);
        }
        Switch(glDevice.get());
        return true;
    }
    void UseCounting() { Switch(&gpu); }

    // Waits for the frame to be drawn.
    void Present()
    {
        if (current == glDevice.get())
            context->ReadPixels(0, 0, 1, 1);
    }

    void Switch(host::gpu::Device* device)
    {
        if (current == device)
            return;
        current = device;
        // The new device's state is not known.
        this->device->ResetAppliedState();
        this->device->ResetStateCaches();
        this->device->SetTargetSize(1024, 768);
    }

    TAssetManager assets;
    CountingGpu gpu;
    std::unique_ptr<host::window::Window> window;
    std::unique_ptr<host::gpu::Context> context;
    std::unique_ptr<host::gpu::GlDevice> glDevice;
    host::gpu::Device* current = nullptr;
    TRendererImpl* device = nullptr;
    TRenderer* renderer = nullptr;
    std::shared_ptr<TTexture> page;
    std::vector<std::shared_ptr<TTexture>> regions;
    std::shared_ptr<TTexture> pair[2];
    std::vector<PlainPicture> plainRegions;
    PlainPicture plainPair[2];
    // The plain program's frame, kept from frame to frame as its buffers
    // would be.
    std::vector<T2dVertex> plainVertices;
    std::vector<uint16_t> plainIndices;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void Report(benchmark::State& state, long draws)
{
    if (GetScene().current == &GetScene().gpu)
        state.counters["submissions"] = benchmark::Counter(double(draws) / double(state.iterations()));
}

// False (with the benchmark skipped) when the device cannot be had.
bool Prepare(benchmark::State& state, bool gl)
{
    if (!gl) {
        GetScene().UseCounting();
        return true;
    }
    if (GetScene().UseGl())
        return true;
    state.SkipWithError("no OpenGL device");
    return false;
}

// One frame through the front end: the default 2D effect takes each
// sprite's texture, as a texture's own draw does.
void RendererFrame(Scene& scene, bool atlas)
{
    TRenderer& renderer = *scene.renderer;
    std::shared_ptr<T2dEffect> effect = renderer.GetDefault2dEffect();
    T2dVertex quad[4];
    renderer.BeginDraw();
    renderer.Begin2d();
    for (int i = 0; i < kSprites; ++i) {
        Scene::Quad(i, quad);
        effect->SetTexture(scene.SpriteTexture(atlas, i));
        TVertexArray array = TVertexArray::From2dVertices(quad, 4);
        renderer.DrawVertices(kTriangleFan, array);
    }
    renderer.End2d();
    renderer.EndDraw();
    scene.Present();
}

// The same quads straight to the device layer as a plain program draws
// them: their corners, with the picture's place on the texture it binds,
// written into one vertex buffer, and one indexed draw for each run of
// quads that bind the same texture (an atlas page for all its regions), in
// the order given, with the effect's state applied once. The atlas frame is
// one draw; the two textures, which alternate, are one draw a quad, as the
// front end's are, since neither may change the order the quads overlap in.
void DeviceFrame(Scene& scene, bool atlas)
{
    TRendererImpl& device = *scene.device;
    std::vector<T2dVertex>& vertices = scene.plainVertices;
    std::vector<uint16_t>& indices = scene.plainIndices;
    const std::shared_ptr<TTexture>* bound = nullptr;
    const auto draw = [&] {
        if (indices.empty())
            return;
        device.SetCurrentTexture(*bound);
        TVertexArray array = TVertexArray::From2dVertices(vertices.data(), int(vertices.size()));
        device.DrawIndexedPrimitive(kTriangleList, array, indices.data(), unsigned(indices.size()));
        vertices.clear();
        indices.clear();
    };
    T2dEffect effect;
    device.BeginDraw();
    effect.Apply(device, *scene.renderer);
    for (int i = 0; i < kSprites; ++i) {
        const Scene::PlainPicture& picture = scene.SpritePicture(atlas, i);
        if (!bound || picture.bound != *bound) {
            draw();
            bound = &picture.bound;
        }
        const uint16_t first = uint16_t(vertices.size());
        vertices.resize(vertices.size() + 4);
        Scene::Quad(i, &vertices[first], picture.uv);
        for (uint16_t corner : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(first + corner));
    }
    draw();
    device.EndDraw(true);
    scene.Present();
}

// Frames of one of the two ways on the counting device.
void DrawFrames(benchmark::State& state, bool atlas, void (*frame)(Scene&, bool))
{
    if (!Prepare(state, false))
        return;
    Scene& scene = GetScene();
    long first = scene.gpu.draws;
    for (auto _ : state)
        frame(scene, atlas);
    Report(state, scene.gpu.draws - first);
}

// On OpenGL, the front end against the device layer in turn, batch by batch
// of frames, each timed in the process's CPU time (the driver's threads
// included); "ratio" is the front end's over the device layer's, the
// rounds' median, with the wall time's beside it.
constexpr int kGlFramesPerBatch = 10;
constexpr int kGlRounds = 31;
constexpr std::chrono::seconds kGlTimeLimit{30};

void GlRendererAgainstDevice(benchmark::State& state, bool atlas)
{
    if (!Prepare(state, true))
        return;
    Scene& scene = GetScene();
    const auto batch = [&](void (*frame)(Scene&, bool)) {
        return [&scene, atlas, frame](bench::BatchClock& clock) {
            clock.Time([&] {
                for (int i = 0; i < kGlFramesPerBatch; ++i)
                    frame(scene, atlas);
            });
        };
    };
    // A frame of each first: the textures and the driver's state are made.
    RendererFrame(scene, atlas);
    DeviceFrame(scene, atlas);
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleavedTimed(batch(&RendererFrame), batch(&DeviceFrame), kGlRounds,
                                            kGlTimeLimit, bench::ProcessCpuNow);
    result.Report(state);
    state.counters["renderer_cpu_us_per_frame"] = result.Quantile(result.side, 0.5) / kGlFramesPerBatch * 1e6;
    state.counters["device_cpu_us_per_frame"] =
        result.Quantile(result.baseline, 0.5) / kGlFramesPerBatch * 1e6;
}

void BM_OneAtlas_Renderer(benchmark::State& state)
{
    DrawFrames(state, true, &RendererFrame);
}
void BM_OneAtlas_DeviceBaseline(benchmark::State& state)
{
    DrawFrames(state, true, &DeviceFrame);
}
void BM_TwoTextures_Renderer(benchmark::State& state)
{
    DrawFrames(state, false, &RendererFrame);
}
void BM_TwoTextures_DeviceBaseline(benchmark::State& state)
{
    DrawFrames(state, false, &DeviceFrame);
}
void BM_Gl_OneAtlas_RendererAgainstDevice(benchmark::State& state)
{
    GlRendererAgainstDevice(state, true);
}
void BM_Gl_TwoTextures_RendererAgainstDevice(benchmark::State& state)
{
    GlRendererAgainstDevice(state, false);
}

BENCHMARK(BM_OneAtlas_Renderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneAtlas_DeviceBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoTextures_Renderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoTextures_DeviceBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gl_OneAtlas_RendererAgainstDevice)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Gl_TwoTextures_RendererAgainstDevice)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
