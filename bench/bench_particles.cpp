// 10,000 live particles updated and drawn per frame, against the same effect
// written directly in C++: what compiling expressions into node streams costs
// over code made for the one effect. The same effect in another engine's
// particle system is measured by bench/love_particles/main.lua.
//
// The effect: an emitter at the screen's centre throws 10,000 particles a
// second, each living 1.1 seconds (so the 10,000 records stay full), at a
// speed of 50 to 100 pixels a second in any direction, pulled down by 98
// pixels a second squared, in one colour that fades out with the particle's
// life. A frame is 16 ms. Drawing goes through the renderer to a device that
// discards what it is given.

#include "core/platform/mersenne_twister.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/renderer/vertex_array.h"
#include "core/text/lua_particle_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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

// Takes every call and draws nothing.
class NullDevice : public TRenderDevice
{
public:
    bool BeginDraw() override { return true; }
    void EndDraw(bool) override {}
    void Present(bool) override {}
    bool BeginRenderTarget(const std::shared_ptr<TTexture>&) override { return false; }
    void EndRenderTarget() override {}
    bool Begin2d() override { return true; }
    void End2d() override {}
    bool Begin3d() override { return true; }
    void End3d() override {}
    void SetShadeMode(int) override {}
    void SetBlendMode(int) override {}
    void SetTextureFilter(int) override {}
    void SetTextureAddress(int, int, int) override {}
    void SetCullMode(int) override {}
    void SetCurrentTexture(const std::shared_ptr<TTexture>& texture) override { m_texture = texture; }
    std::shared_ptr<TTexture> GetCurrentTexture() const override { return m_texture; }
    void SetSecondTexture(const std::shared_ptr<TTexture>&) override {}
    void SetDepthWrite(bool) override {}
    void SetDepthTest(bool) override {}
    void SetColorWrite(bool) override {}
    void SetAlphaWrite(bool) override {}
    void SetAlphaTest(uint8_t) override {}
    void SetAmbient(const TColor&) override {}
    void SetMaterial(const TDeviceMaterial&) override {}
    void SetLight(int, const TLight&) override {}
    unsigned GetMaxPrimitiveCount() const override { return 1000000; }
    void DrawPrimitive(int, TVertexArray& vertices) override { benchmark::DoNotOptimize(vertices.GetData()); }
    void DrawIndexedPrimitive(int, TVertexArray& vertices, const uint16_t*, unsigned) override
    {
        benchmark::DoNotOptimize(vertices.GetData());
    }
    void SetWorld(const TMat4&) override {}
    void SetView(const TMat4&) override {}
    void SetProjection(const TMat4&) override {}
    void GetWorld(TMat4&) const override {}
    void GetView(TMat4&) const override {}
    void GetProjection(TMat4&) const override {}
    void SetOrthoProjection(float, float) override {}
    void SetViewport(int, int, int, int) override {}
    TRect GetViewport() const override { return TRect(0, 0, 1024, 768); }
    void SetClipRect(const TRect&) override {}
    void ClearZBuffer(float) override {}
    void FillRect(uint32_t, uint32_t, uint32_t, uint32_t, const TColor&,
                  const std::shared_ptr<TTexture>&) override
    {
    }
    void SetOption(const str&, const str&) override {}
    str GetOption(const str&) const override { return str("0"); }

private:
    std::shared_ptr<TTexture> m_texture;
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
    for (auto _ : state) {
        effect.system.Update(kFrameMs);
    }
    state.counters["live"] = effect.system.GetParticleCount();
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

} // namespace

BENCHMARK(BM_ScriptedParticlesFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptedParticlesUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptedParticlesDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeParticlesFrame)->Unit(benchmark::kMicrosecond);
