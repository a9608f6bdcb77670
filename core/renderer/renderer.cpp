/*
 * Runs the renderer's life cycle, its frame and 2D/3D states, effect and texture binding, batched
 * drawing and the statistics overlay. A draw call passes DrawVertices or DrawIndexedVertices, then
 * DrawPasses, which binds each pass's texture and adds the vertices to the draw cache. Vertices
 * wait there until Flush, so code that changes what a waiting batch depends on flushes before the
 * change. The shared state sits in TRendererState, reached through m_state or GetRendererState().
 * Calls nest: BeginDraw or a target block outside, Begin2d or Begin3d inside, draws innermost.
 */
#include "core/renderer/renderer.h"

#include "core/assets/loader.h"
#include "core/platform/engine_services.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/renderer/draw_cache.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/render_device.h"
#include "core/renderer/renderer_state.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_tracker.h"
#include "core/renderer/vertex_array.h"

#include <algorithm>

namespace QL50 {

namespace {

TRenderer* g_renderer = nullptr;
// Kept apart from g_renderer because the two live for different spans: the state registers itself
// while the renderer's constructor is still running, before g_renderer is assigned.
TRendererState* g_state = nullptr;

// When the thrash figures were last recomputed; shared by the whole run.
unsigned g_lastThrashUpdate = 0;

constexpr int kVersion[4] = {5, 0, 11, 0};

// Handed to the loader in the constructor, when g_renderer is still null; until it is set the
// answer is false.
bool NoDeviceForLoads()
{
    return g_renderer && g_renderer->GetOption("gfxnull") == "1";
}

} // namespace

TRendererState::TRendererState()
{
    g_state = this;
}

TRendererState::~TRendererState()
{
    // Clears the pointer only if it still means this object, so a state made later stays
    // registered.
    if (g_state == this)
        g_state = nullptr;
}

TRendererState* GetRendererState()
{
    return g_state;
}

TRenderer* TRenderer::GetInstance()
{
    if (!g_renderer) {
        // Without a device the answer stays null and the next call tries again, so callers have to
        // check the result.
        if (std::unique_ptr<TRenderDevice> device = CreateProgramDevice())
            CreateInstance(std::move(device));
    }
    return g_renderer;
}

TRenderer* TRenderer::CreateInstance(std::unique_ptr<TRenderDevice> device)
{
    // The device is taken by value: when the call is refused, it is destroyed on return.
    if (g_renderer || !device)
        return nullptr;
    g_renderer = new TRenderer(std::move(device));
    return g_renderer;
}

void TRenderer::DestroyInstance()
{
    if (!g_renderer)
        return;
    // Must come while the renderer still exists. g_renderer is cleared only after the delete, so
    // that code run by the device's shutdown finds this renderer and GetInstance does not make a
    // second one.
    TTextureTracker::Instance().Reset();
    delete g_renderer;
    g_renderer = nullptr;
}

TRenderer::TRenderer(std::unique_ptr<TRenderDevice> device) : m_state(new TRendererState)
{
    m_device = std::move(device);
    // The cache gets a plain pointer to the device, so the device has to be in m_device before
    // this line.
    m_state->drawCache.reset(new TDrawCache(m_device.get()));
    m_state->default2dEffect = std::make_shared<T2dEffect>();
    // The loader keeps an address inside m_state; the destructor withdraws it before the state is
    // freed.
    TLoader::SetRendererMutex(&m_state->mutex);
    TLoader::SetNoDeviceQuery(&NoDeviceForLoads);
}

TRenderer::~TRenderer()
{
    TLoader::SetNoDeviceQuery(nullptr);
    TLoader::SetRendererMutex(nullptr);
    // The device goes first: its shutdown may still ask the renderer.
    m_device.reset();
    m_state.reset();
}

// Frame and mode control.

bool TRenderer::BeginDraw()
{
    TTextureTracker::Instance().BeginFrame();
    m_state->mutex.Lock();
    // The mutex is taken before the device is asked and stays locked on success, until EndDraw. On
    // failure it is given back at once, so a caller that gets false must not rely on holding it.
    m_state->inFrame = m_device->BeginDraw();
    if (!m_state->inFrame)
        m_state->mutex.Unlock();
    return m_state->inFrame;
}

void TRenderer::EndDraw(bool flag)
{
    Flush();
    // Comes before the overlay, which prints these figures, so the overlay shows the frame that is
    // just ending.
    UpdateFrameStatistics();
    // Outside a frame the overlay's fill would open a frame of its own.
    if (m_state->overlayVisible && m_state->inFrame) {
        DrawOverlay();
        // The overlay may have batched something after the first flush; it has to go out before
        // the device ends the frame.
        Flush();
    }
    m_device->EndDraw(flag);
    // Only an open block holds the mutex: a stray EndDraw must not release
    // a lock some other code holds.
    bool wasOpen = m_state->inFrame;
    m_state->inFrame = false;
    if (wasOpen)
        m_state->mutex.Unlock();
    // Runs with the frame's lock already given back, so a thread waiting for the mutex need not
    // wait for the present.
    m_device->Present(flag);
}

bool TRenderer::Begin2d()
{
    TRendererState& s = *m_state;
    if (s.in2d) {
        LogLine("Begin2d called when already in Begin2d state");
        return false;
    }
    if (s.in3d) {
        LogLine("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsInDrawBlock()) {
        LogLine("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }

    // Must come before in2d is set, since SetEffect ignores calls inside 2D. The settings below
    // undo whatever an earlier 2D block left in the shared default effect.
    SetEffect(s.default2dEffect);
    T2dEffect& effect = *s.default2dEffect;
    effect.SetColorWrite(true);
    effect.SetAlphaWrite(true);
    effect.SetTextureAddress(TBasicEffect::kAddressClamp, TBasicEffect::kAddressClamp);
    effect.SetBlendMode(TEffect::kBlendNormal);
    effect.SetTextureFilter(TBasicEffect::kFilterLinear);
    effect.SetDepthTest(false);
    effect.SetDepthWrite(false);
    effect.SetCullMode(TEffect::kCullNone);

    TMat4 identity;
    // The matrix flags spare a repeated Begin2d the work: identity is set again only where the
    // flag says that the 2D matrix is gone.
    if (!s.viewIs2d) {
        SetViewMatrix(identity);
        s.viewIs2d = true;
    }
    if (!s.worldIs2d) {
        SetWorldMatrix(identity);
        s.worldIs2d = true;
    }
    // in2d is the renderer's own block, which End2d closes. deviceIn2d is left set by End2d and
    // cleared by Begin3d. If the device refuses, in2d stays false and so does the result, though
    // effect, matrices and projection are already set for 2D.
    if (!s.deviceIn2d)
        s.deviceIn2d = m_device->Begin2d();
    s.in2d = s.deviceIn2d;
    if (!s.projectionIs2d) {
        Set2dProjection(0.0f, 1.0f);
        s.projectionIs2d = true;
    }
    return s.in2d;
}

void TRenderer::End2d()
{
    TRendererState& s = *m_state;
    if (!s.in2d) {
        LogLine("End2d called when not in Begin2d state");
        return;
    }
    // Logged but not refused: the block is closed all the same, or every later Begin2d and Begin3d
    // would be turned away.
    if (!IsInDrawBlock())
        LogLine("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    m_device->End2d();
    TMat4 identity;
    // A cleared flag means that the block changed the matrix, so identity is put back for whatever
    // follows.
    if (!s.viewIs2d)
        SetViewMatrix(identity);
    if (!s.worldIs2d)
        SetWorldMatrix(identity);
    s.in2d = false;
}

bool TRenderer::Begin3d()
{
    TRendererState& s = *m_state;
    if (s.in2d) {
        LogLine("Begin3d called when already in Begin2d state");
        return false;
    }
    if (s.in3d) {
        LogLine("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsInDrawBlock()) {
        LogLine("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // Makes the next Begin2d ask the device again.
    s.deviceIn2d = false;
    TMat4 identity;
    SetViewMatrix(identity);
    SetWorldMatrix(identity);
    // End3d resets world and view but leaves the projection, so each 3D block starts from identity
    // here and callers set their own projection after Begin3d.
    SetProjectionMatrix(identity);
    s.in3d = m_device->Begin3d();
    return s.in3d;
}

void TRenderer::End3d()
{
    TRendererState& s = *m_state;
    if (!s.in3d) {
        LogLine("End3d called when not in Begin3d state");
        return;
    }
    if (!IsInDrawBlock())
        LogLine("Calling End3d after EndDraw or EndRenderTarget!");
    m_device->End3d();
    TMat4 identity;
    SetWorldMatrix(identity);
    SetViewMatrix(identity);
    s.in3d = false;
}

bool TRenderer::IsIn2d() const
{
    return m_state->in2d;
}

bool TRenderer::IsIn3d() const
{
    return m_state->in3d;
}

bool TRenderer::IsInDrawBlock() const
{
    return m_state->inFrame || m_state->inTarget;
}

// Tells the kind of target, not whether a block is open: outside any block it is true as well.
bool TRenderer::IsDrawingToScreen() const
{
    return !m_state->inTarget;
}

bool TRenderer::ToggleStatsOverlay()
{
    bool was = m_state->overlayVisible;
    m_state->overlayVisible = !was;
    return was;
}

// Effects and textures.

const std::shared_ptr<T2dEffect>& TRenderer::GetDefault2dEffect() const
{
    return m_state->default2dEffect;
}

void TRenderer::SetEffect(const std::shared_ptr<TEffect>& effect)
{
    if (m_state->in2d)
        return;
    // Vertices already batched belong to the old effect and must be drawn before it is replaced.
    // Null is accepted here; drawing without an effect is then logged and skipped.
    if (effect != m_state->currentEffect)
        Flush();
    m_state->currentEffect = effect;
}

std::shared_ptr<TEffect> TRenderer::GetEffect() const
{
    return m_state->currentEffect;
}

std::shared_ptr<TTexture> TRenderer::BindTexture(const std::shared_ptr<TTexture>& texture)
{
    return Bind(texture);
}

// Returns a reference to the state's own pointer, which the next bind overwrites; BindTexture
// hands outside callers a copy instead. The flow is: load if needed, drop slow textures, stop if
// nothing changes, resolve to the bindable region, then flush only if the device texture changes.
const std::shared_ptr<TTexture>& TRenderer::Bind(const std::shared_ptr<TTexture>& texture)
{
    TRendererState& s = *m_state;
    TTexture* bound = texture.get();
    if (bound) {
        // May wait for the loader, which lets go of the renderer mutex
        // meanwhile and takes it back as often as it was held.
        if (bound->GetLoadState() == TAsset::kNotLoaded)
            bound->LoadNow();
        // Slowness is fixed when a texture is made: the texture bound now
        // was asked when it was bound.
        const bool asked = s.boundAsked && bound == s.boundTexture.get();
        // A slow texture is treated like a null one, so whatever was bound before is unbound.
        if (!asked && bound->IsSlow())
            bound = nullptr;
    }
    // Compares the texture as passed in. When an animated one was bound, boundTexture holds its
    // frame's region instead, so the test fails and the current frame is looked up again on each
    // bind.
    if (bound == s.boundTexture.get())
        return s.boundTexture;

    // An animated texture binds its current frame's region, or nothing.
    if (bound)
        bound = bound->GetBindable();
    // The caller's pointer is reused where it is the texture itself; only a frame's region has to
    // supply its own.
    std::shared_ptr<TTexture> shared = !bound                   ? nullptr
                                       : bound == texture.get() ? texture
                                                                : bound->SharedTexture();
    std::shared_ptr<TTexture> page = bound ? bound->GetAtlasPage() : nullptr;
    // With regions A and B on one page, binding A and then B changes boundTexture but not
    // deviceTexture, so the batch carries on.
    if (page) {
        // Regions of one page share batches.
        if (page != s.deviceTexture) {
            Flush();
            s.deviceTexture = std::move(page);
        }
    } else {
        Flush();
        s.deviceTexture = shared;
    }
    // True only if the slowness question was put to this very object. For an animated texture it
    // was put to the animation, not to the region, so a later direct bind of that region asks it.
    s.boundAsked = bound && bound == texture.get();
    s.boundTexture = std::move(shared);
    return s.boundTexture;
}

TColor TRenderer::GetAmbientColor() const
{
    return m_state->ambient;
}

void TRenderer::SetSceneLights(std::vector<TLight> lights)
{
    // Waiting vertices were submitted under the old lights and have to be drawn with them.
    Flush();
    m_state->sceneLights = std::move(lights);
}

const std::vector<TLight>& TRenderer::GetSceneLights() const
{
    return m_state->sceneLights;
}

// Drawing.

void TRenderer::DrawVertices(int primitive, TVertexArray& vertices)
{
    if (!m_state->in3d && !m_state->in2d) {
        LogLine("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    // Null indices tell DrawPasses to add plain vertices.
    DrawPasses(primitive, vertices, nullptr, 0);
}

void TRenderer::DrawIndexedVertices(int primitive, TVertexArray& vertices, const uint16_t* indices,
                                    unsigned indexCount)
{
    if (!m_state->in3d && !m_state->in2d) {
        LogLine("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    DrawPasses(primitive, vertices, indices, indexCount);
}

void TRenderer::DrawPasses(int primitive, TVertexArray& vertices, const uint16_t* indices,
                           unsigned indexCount)
{
    TRendererState& s = *m_state;
    // Keeps the chain alive while its passes draw.
    std::shared_ptr<TEffect> current = s.currentEffect;
    if (!current) {
        LogLine("DrawVertices called without an effect");
        return;
    }
    // Settings changed since the last draw must not reach vertices batched before the change.
    if (current->TakeChanged())
        Flush();
    for (TEffect* pass = current.get(); pass;) {
        m_device->SetCurrentTexture(Bind(pass->GetTexture()));
        // True means that the device is set up and the vertices can go into the cache; false means
        // that the effect draws them itself.
        if (pass->Apply(*m_device, *this)) {
            if (indices)
                s.drawCache->AddIndexed(primitive, vertices, indices, indexCount);
            else
                s.drawCache->Add(primitive, vertices);
        } else {
            pass->Draw(*this, primitive, vertices, indices, indexCount);
        }
        pass = pass->GetNext().get();
        // A pass must be submitted before the next one sets its own texture and state. The last
        // pass is left in the cache, so a single-pass effect can share a batch with the following
        // draws.
        if (pass)
            Flush();
    }
}

void TRenderer::Flush()
{
    m_state->drawCache->Flush();
}

// Options.

void TRenderer::SetOption(const str& key, const str& value)
{
    if (key == "initcache") {
        // Handled by the cache alone, hence the return before the device sees the key; width and
        // height are stored here and still passed on.
        m_state->drawCache->Initialise();
        return;
    }
    if (key == "width")
        m_state->screenWidth = str(value).ToInt();
    else if (key == "height")
        m_state->screenHeight = str(value).ToInt();
    m_device->SetOption(key, value);
}

str TRenderer::GetOption(const str& key) const
{
    return m_device->GetOption(key);
}

// Frame statistics and the overlay.

void TRenderer::UpdateFrameStatistics()
{
    TRendererState& s = *m_state;
    const int n = TRendererState::kStatFrames;
    unsigned now = TPlatform::Timer();
    // Adding n before subtracting 1 keeps the index from going negative: at ringIndex 0 it picks
    // slot n - 1, the one written last. The unsigned difference stays right when the timer wraps.
    s.frameTime = now - s.timeRing[(s.ringIndex + n - 1) % n];
    s.timeRing[s.ringIndex] = now;
    s.thrashRing[s.ringIndex] = TTextureTracker::Instance().GetFrameThrash();
    s.ringIndex = (s.ringIndex + 1) % n;
    // The figures below are worked out once per trip round the ring, not on each frame.
    if (s.ringIndex != 0)
        return;

    // Sixty frames from the oldest timestamp to now.
    s.framesPerSecond = 60000.0f / float(unsigned(now - s.timeRing[0]));
    // Tested only when the ring wraps, so the real interval is a whole number of trips. With 60
    // slots and 10 ms frames a trip takes 600 ms: the first is too early, the second, at 1200 ms,
    // recomputes.
    if (now - g_lastThrashUpdate > 1000) {
        // 64 bits, because the sum of several 32-bit values could overflow 32.
        uint64_t sum = 0;
        uint32_t maximum = 0;
        for (uint32_t thrash : s.thrashRing) {
            sum += thrash;
            maximum = std::max(maximum, thrash);
        }
        s.averageThrash = float(double(sum) / 60.0);
        s.maximumThrash = maximum;
        g_lastThrashUpdate = now;
    }
}

void TRenderer::DrawOverlay()
{
    TRendererState& s = *m_state;
    int sprites = GetSetting("current_sprite_count").ToInt();
    str cheat = GetSettingBool(SettingKey::kCheatMode) ? str("CHEAT") : str();
    // Nothing in the engine counts its allocations.
    const int memory = 0;
    const int peakMemory = 0;
    s.overlayText = Format(
        "Quillon Version %d.%d.%d.%d %s<br>%4.1f FPS<tab pos='75'>%dms<tab pos='140'>Sprites: "
        "%d<br>Mem: %dkB<tab pos='140'>AvgTexThrash: %dkB<br>MaxMem: %dkB<tab pos='140'>"
        "MaxTexThrash: %dkB<br>",
        kVersion[0], kVersion[1], kVersion[2], kVersion[3], cheat, s.framesPerSecond, s.frameTime, sprites,
        memory / 1024, s.averageThrash * (1.0f / 1024.0f), peakMemory / 1024, s.maximumThrash >> 10);

    // Refused if the frame's code left 2D open. The fill then uses that open block, and End2d is
    // called below only for a block opened here.
    bool began = Begin2d();
    TRect box(0, 0, 320, 64);
    TColor clear(0.0f, 0.0f, 0.0f, 0.0f);
    FillRect(&box, &clear);
    // The text itself waits for the engine's text layer.
    ++s.overlayDraws;
    if (began)
        End2d();
}

// The platform's slots.

void InstallRendererServices()
{
    // Slots that call GetInstance may create the renderer on first use, and they do nothing if no
    // device could be made.
    TEngineServices::Renderer& slots = EngineServices().renderer;
    slots.create = [] { TRenderer::GetInstance(); };
    slots.destroy = [] { TRenderer::DestroyInstance(); };
    // Goes through the state, not GetInstance, so that locking never creates a renderer; without
    // one, lock and unlock both do nothing.
    slots.lock = [] {
        if (TRendererState* state = GetRendererState())
            state->mutex.Lock();
    };
    slots.unlock = [] {
        if (TRendererState* state = GetRendererState())
            state->mutex.Unlock();
    };
    slots.setOption = [](const str& key, const str& value) {
        if (TRenderer* renderer = TRenderer::GetInstance())
            renderer->SetOption(key, value);
    };
    slots.pushViewport = [] {
        // Puts a second copy of the current viewport on the stack, so the viewport itself does not
        // change but a later pop has an entry to take.
        if (TRenderer* renderer = TRenderer::GetInstance())
            renderer->PushViewport(renderer->GetViewport());
    };
    slots.replaceClipRect = [](int width, int height) {
        if (TRenderer* renderer = TRenderer::GetInstance()) {
            // Since the last rectangle is not popped, a stack {A} becomes {A, B}, while {A, B}
            // becomes {A, C}: from two entries on, the depth stays the same.
            renderer->PopClipRect();
            renderer->PushClipRect(TRect(0, 0, width, height));
        }
    };
    slots.toggleStatistics = [] {
        if (TRenderer* renderer = TRenderer::GetInstance())
            renderer->ToggleStatsOverlay();
    };
}

} // namespace QL50
