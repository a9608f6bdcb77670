// 10,000 textured quads a frame through the device layer, against the same
// quads handed straight to the drawing device with the same state. Both run
// on Mesa's llvmpipe through SDL's offscreen driver; every frame ends with a
// read-back so that the rendering is part of the time. The sides take turns
// batch by batch, timed in the process's CPU time (the driver's threads
// included) with the wall time beside it: "ratio" is the layer's over the
// device's, "wall_ratio" the same in wall time.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: 1.00 to 1.02 in CPU time
// (wall 0.92 to 1.07).

#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"
#include "core/renderer/vertex_array.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace QL50;

// The window, the layer's target size and the placing of the quads all use these two, so they can
// change without touching anything else as long as both stay above 16, the side of a quad.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kQuads = 10000;
// Both frame functions loop this often, and the per-frame counters divide by it, so changing it
// keeps the reported figures per frame.
constexpr int kFramesPerBatch = 3;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{30};

// Forwards to the real device and counts the calls that change state.
class CountingDevice final : public host::gpu::Device
{
public:
    // Keeps only a reference: the wrapped device has to outlive this object, which is why ~Scene
    // drops the counter before the context.
    explicit CountingDevice(host::gpu::Device& device) : m_device(device) {}

    // Goes up before the call is passed on, so a call that fails counts too. Nothing resets it; a
    // reader takes the difference of two values. Draws, clears, getters, the vertex format, the
    // render target and resource creation are passed on uncounted.
    unsigned long long stateCalls = 0;

    const host::gpu::Caps& GetCaps() const override { return m_device.GetCaps(); }
    std::string GetAdapterDescription() const override { return m_device.GetAdapterDescription(); }
    host::gpu::Result BeginScene() override { return m_device.BeginScene(); }
    host::gpu::Result EndScene() override { return m_device.EndScene(); }
    host::gpu::Result SetRenderState(uint32_t s, uint32_t v) override
    {
        ++stateCalls;
        return m_device.SetRenderState(s, v);
    }
    host::gpu::Result SetTextureStageState(uint32_t stage, uint32_t t, uint32_t v) override
    {
        ++stateCalls;
        return m_device.SetTextureStageState(stage, t, v);
    }
    host::gpu::Result SetSamplerState(uint32_t sampler, uint32_t t, uint32_t v) override
    {
        ++stateCalls;
        return m_device.SetSamplerState(sampler, t, v);
    }
    // Takes its own share of the texture and moves it on, so the wrapper adds no second change of
    // the reference count to a call that the benchmark times.
    host::gpu::Result SetTexture(uint32_t stage, std::shared_ptr<host::gpu::Texture> t) override
    {
        ++stateCalls;
        return m_device.SetTexture(stage, std::move(t));
    }
    host::gpu::Result SetTransform(uint32_t k, const host::gpu::Matrix& m) override
    {
        ++stateCalls;
        return m_device.SetTransform(k, m);
    }
    host::gpu::Result GetTransform(uint32_t k, host::gpu::Matrix* m) override
    {
        return m_device.GetTransform(k, m);
    }
    host::gpu::Result SetViewport(const host::gpu::Viewport& v) override
    {
        ++stateCalls;
        return m_device.SetViewport(v);
    }
    host::gpu::Result GetViewport(host::gpu::Viewport* v) override { return m_device.GetViewport(v); }
    host::gpu::Result SetScissorRect(const host::gpu::Rectangle& r) override
    {
        ++stateCalls;
        return m_device.SetScissorRect(r);
    }
    host::gpu::Result Clear(uint32_t f, uint32_t c, float z, uint32_t s) override
    {
        return m_device.Clear(f, c, z, s);
    }
    host::gpu::Result LightEnable(uint32_t i, bool on) override
    {
        ++stateCalls;
        return m_device.LightEnable(i, on);
    }
    host::gpu::Result SetLight(uint32_t i, const host::gpu::Light& l) override
    {
        ++stateCalls;
        return m_device.SetLight(i, l);
    }
    host::gpu::Result SetMaterial(const host::gpu::Material& m) override
    {
        ++stateCalls;
        return m_device.SetMaterial(m);
    }
    // Not counted, so vertex format calls never show up in state_calls_per_frame.
    host::gpu::Result SetVertexFormat(uint32_t f) override { return m_device.SetVertexFormat(f); }
    host::gpu::Result DrawPrimitiveUP(uint32_t p, uint32_t n, const void* v, uint32_t s) override
    {
        return m_device.DrawPrimitiveUP(p, n, v, s);
    }
    host::gpu::Result DrawIndexedPrimitiveUP(uint32_t p, uint32_t m, uint32_t c, uint32_t n,
                                             const uint16_t* i, const void* v, uint32_t s) override
    {
        return m_device.DrawIndexedPrimitiveUP(p, m, c, n, i, v, s);
    }
    // The texture handed out is the real device's own, not a wrapper, so SetTexture and
    // SetRenderTarget can pass it back without unwrapping.
    host::gpu::Result CreateTexture(const host::gpu::TextureDesc& d,
                                    std::shared_ptr<host::gpu::Texture>* t) override
    {
        return m_device.CreateTexture(d, t);
    }
    host::gpu::Result CreateCubeTexture(int e, std::shared_ptr<host::gpu::CubeTexture>* t) override
    {
        return m_device.CreateCubeTexture(e, t);
    }
    host::gpu::Result SetRenderTarget(std::shared_ptr<host::gpu::Texture> t) override
    {
        return m_device.SetRenderTarget(std::move(t));
    }
    std::shared_ptr<host::gpu::Texture> GetRenderTarget() const override
    {
        return m_device.GetRenderTarget();
    }
    host::gpu::Result ReadBackBuffer(int w, int h, uint32_t* p) override
    {
        return m_device.ReadBackBuffer(w, h, p);
    }
    host::gpu::Result SetCursorProperties(int x, int y, host::gpu::Texture& t) override
    {
        return m_device.SetCursorProperties(x, y, t);
    }
    void SetCursorPosition(int x, int y) override { m_device.SetCursorPosition(x, y); }
    void GetCursorPosition(int* x, int* y) override { m_device.GetCursorPosition(x, y); }
    void GetClientSize(int* w, int* h) override { m_device.GetClientSize(w, h); }

private:
    host::gpu::Device& m_device;
};

// Hands the layer the counting device, with a zero draw offset and a scale of 1. It does not own
// the device, so the device must outlive the layer that holds this host.
class BenchHost final : public TDeviceHost
{
public:
    explicit BenchHost(host::gpu::Device* device) : m_device(device) {}
    host::gpu::Device* GetDevice() override { return m_device; }
    TPoint GetDrawOffset() override { return TPoint(); }
    bool GetViewportScale(float* scale) override
    {
        *scale = 1.0f;
        return false;
    }

private:
    host::gpu::Device* m_device;
};

// The least texture the layer can be given: a fixed 16 by 16, which must agree with the
// TextureDesc and the texel count in Scene's constructor. GetUVTransform returns false and leaves
// its outputs unwritten.
class BenchTexture final : public TTexture
{
public:
    int GetWidth() const override { return 16; }
    int GetHeight() const override { return 16; }
    str GetName() const override { return "bench"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float[4], bool*) const override { return false; }

    // The getData hook returns the address of this member, so it has to stay in place for as long
    // as the layer may ask for it.
    TTextureData data;
};

// The window, context, device layer and quads of one benchmark.
struct Scene
{
    // Builds from the bottom up, since each object takes the one made before it. The video system
    // and the texture hooks are global to the process, so only one Scene should exist at a time.
    Scene()
    {
        // Has to come before InitVideo, as SDL reads the variable when its video part starts. The
        // final 1 replaces a value already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        host::window::InitVideo(&error);
        host::window::Window::Options options;
        options.width = kWidth;
        options.height = kHeight;
        window = host::window::Window::Create(options, &error);
        context = host::gpu::Context::Create(*window, {kWidth, kHeight}, 0, &error);
        // Both sides draw through this wrapper, so the cost of forwarding a call falls on both and
        // does not tilt the ratio.
        counting = std::make_unique<CountingDevice>(context->GetDrawingDevice());
        impl = std::make_unique<TRendererImpl>(std::make_unique<BenchHost>(counting.get()));
        impl->SetTargetSize(kWidth, kHeight);
        impl->SetOrthoProjection(0.0f, 1.0f);
        impl->SetWorld(TMat4());
        impl->SetView(TMat4());
        impl->Begin2d();

        TTextureHooks hooks;
        // The cast is unchecked: while this hook is installed, every texture the layer sees must
        // be a BenchTexture. The const_cast is there because the hook receives a const texture but
        // returns data that can be written.
        hooks.getData = [](const TTexture& t) -> TTextureData* {
            return &const_cast<BenchTexture&>(static_cast<const BenchTexture&>(t)).data;
        };
        SetTextureHooks(hooks);
        texture = std::make_shared<BenchTexture>();
        host::gpu::TextureDesc desc;
        desc.width = 16;
        desc.height = 16;
        context->GetDrawingDevice().CreateTexture(desc, &texture->data.deviceTexture);
        // 256 is 16 times 16, one value per texel, all of the same colour.
        std::vector<uint32_t> texels(256, 0xFF8040C0u);
        texture->data.deviceTexture->Write(0, 0, 16, 16, texels.data(), 16);

        // This state is set once, and neither frame function changes it, so both sides draw under
        // the same settings and later commits have no new values from here.
        impl->SetCurrentTexture(texture);
        impl->SetShadeMode(2);
        impl->SetBlendMode(0);
        impl->SetAlphaTest(1);
        impl->SetTextureFilter(1);
        impl->SetTextureAddress(0, 0, 0);
        impl->SetCullMode(1);
        impl->SetColorWrite(true);
        impl->SetAlphaWrite(true);
        impl->SetDepthTest(false);
        impl->SetDepthWrite(false);

        quads.resize(size_t(kQuads) * 4);
        for (int i = 0; i < kQuads; ++i) {
            // The remainder keeps each quad inside the target: x is at most 1007, so its right
            // edge is at most 1023, and y at most 751, so its bottom edge is at most 767. Quad
            // 100, for example, gets x = 1300 % 1008 = 292 and y = 700 % 752 = 700, and its
            // vertices start at element 400.
            float x = float((i * 13) % (kWidth - 16));
            float y = float((i * 7) % (kHeight - 16));
            // The corners run round the square, as a triangle fan needs: it draws corners 0, 1, 2
            // and then 0, 2, 3. A row by row order would leave part of the square uncovered.
            const float xs[4] = {x, x + 16, x + 16, x};
            const float ys[4] = {y, y, y + 16, y + 16};
            const float us[4] = {0, 1, 1, 0};
            const float vs[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k) {
                T2dVertex& v = quads[size_t(i) * 4 + size_t(k)];
                v.x = xs[k];
                v.y = ys[k];
                v.color = 0x80FFFFFFu;
                v.u = us[k];
                v.v = vs[k];
            }
        }
    }
    ~Scene()
    {
        // The order matters: the layer's host points to the counter, the counter refers to the
        // context's device, and the texture's device data should go while the context still
        // exists. Left to the members' own destructors, all of this would happen after QuitVideo.
        impl.reset();
        SetTextureHooks(TTextureHooks());
        texture.reset();
        counting.reset();
        context.reset();
        window.reset();
        host::window::QuitVideo();
    }

    // One pixel is enough to wait for the frame's drawing while keeping the copy itself small. It
    // goes to the context directly, past the counter.
    void Finish() { context->ReadPixels(0, 0, 1, 1); }

    std::unique_ptr<host::window::Window> window;
    std::unique_ptr<host::gpu::Context> context;
    std::unique_ptr<CountingDevice> counting;
    std::unique_ptr<TRendererImpl> impl;
    std::shared_ptr<BenchTexture> texture;
    std::vector<T2dVertex> quads;
};

// Frames of the quads straight to the device, the state set once a batch
// (the layer's own commit of it: the frames below draw only).
void StraightFrames(Scene& scene)
{
    // The counting wrapper, not the bare device, to match what the layer draws through.
    host::gpu::Device& device = *scene.counting;
    scene.impl->CommitState();
    // DrawPrimitiveUP is given only a stride, so the layout of the vertices must be set before the
    // first draw.
    device.SetVertexFormat(host::gpu::kFormatColoured);
    for (int frame = 0; frame < kFramesPerBatch; ++frame) {
        device.BeginScene();
        // One call for each quad, as on the layer's side, so that the cost of a call is compared.
        // Two fan triangles use the four vertices starting at i * 4.
        for (int i = 0; i < kQuads; ++i)
            device.DrawPrimitiveUP(host::gpu::kTriangleFan, 2, &scene.quads[size_t(i) * 4],
                                   sizeof(T2dVertex));
        device.EndScene();
        scene.Finish();
    }
}

// Frames through the device layer: every draw commits the pending state
// first.
void LayerFrames(Scene& scene)
{
    for (int frame = 0; frame < kFramesPerBatch; ++frame) {
        scene.impl->BeginDraw();
        for (int i = 0; i < kQuads; ++i) {
            // The array is built anew for each draw inside the timed part, so its cost counts as
            // the layer's.
            TVertexArray quad = TVertexArray::From2dVertices(&scene.quads[size_t(i) * 4], 4);
            scene.impl->DrawPrimitive(kTriangleFan, quad);
        }
        scene.impl->EndDraw(true);
        scene.Finish();
    }
}

void BM_QuadsThroughTheLayerAgainstStraightToTheDevice(benchmark::State& state)
{
    Scene scene;
    // A frame of each first: the first sends the state.
    LayerFrames(scene);
    // Follows the layer's frames, so the state is already sent and the first measured batch of
    // either side starts warm.
    StraightFrames(scene);
    // Taken after the warm-up, which keeps the first full sending of the state out of the count
    // per frame.
    const unsigned long long before = scene.counting->stateCalls;
    // Counts the frames of the layer's batches only. If no batch ran it stays 0, and the division
    // below uses 1 instead.
    int layerFrames = 0;
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleavedTimed(
            [&](bench::BatchClock& clock) {
                // Stands outside clock.Time, so the bookkeeping is not measured.
                layerFrames += kFramesPerBatch;
                clock.Time([&] { LayerFrames(scene); });
            },
            [&](bench::BatchClock& clock) { clock.Time([&] { StraightFrames(scene); }); }, kRounds,
            kTimeLimit, &bench::ProcessCpuNow);
    result.Report(state);
    // The straight side's commit finds nothing to send: the calls are the
    // layer's.
    state.counters["state_calls_per_frame"] =
        double(scene.counting->stateCalls - before) / double(std::max(layerFrames, 1));
    // The median batch divided by its frames, then turned from seconds into milliseconds: a batch
    // of 0.06 s gives 0.06 / 3 * 1000 = 20 ms.
    state.counters["layer_ms_per_frame"] = result.Quantile(result.side, 0.5) / kFramesPerBatch * 1e3;
    state.counters["device_ms_per_frame"] = result.Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e3;
}
// A single iteration, because the loop body already runs all the rounds; more would repeat the
// whole comparison and keep only the last result.
BENCHMARK(BM_QuadsThroughTheLayerAgainstStraightToTheDevice)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
