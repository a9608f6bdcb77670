// The device layer's object, its pending and applied state, the state
// caches and the commit that sends the difference before every draw.

#include "core/renderer/renderer_impl.h"
#include "core/renderer/null_texture.h"

#include "core/platform/engine_services.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/renderer/image_prefetch.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_front_end.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"

#include <cstring>

namespace QL50 {
namespace {

// Carries drawing state from the pending record to the device as differences. Setters change only
// m_pending; CommitState compares it field by field with m_applied, sends what differs and copies
// the sent value over. Many of those calls also pass through the per-state caches, which drop a
// value equal to the last one sent. The order inside the commit matters: write masks come before
// the blend mode, and the blend mode before the texture combiner, since each later step reads what
// the earlier one stored. g_instance lets the platform's service slots reach the object without
// holding a pointer to it.
TRendererImpl* g_instance = nullptr;

// A value no caller sends: every cache entry starts with it.
constexpr uint8_t kUnsetByte = 0xCD;
constexpr int kMaxLightIndex = 7;

// The device of the platform's window, and its display figures.
class TPlatformDeviceHost final : public TDeviceHost
{
public:
    // Asks the platform again on each call, so a device replaced or gone since the last call is
    // noticed. No platform or no context gives null, which callers must test.
    host::gpu::Device* GetDevice() override
    {
        TPlatform* platform = TPlatform::Instance();
        host::gpu::Context* context = platform ? platform->GetData()->framework.GetDevice() : nullptr;
        return context ? &context->GetDrawingDevice() : nullptr;
    }
    TPoint GetDrawOffset() override
    {
        TPlatform* platform = TPlatform::Instance();
        return platform ? platform->GetDrawOffset() : TPoint();
    }
    bool GetViewportScale(float* scale) override
    {
        TPlatform* platform = TPlatform::Instance();
        // The factor is written even when the answer is false, so a caller that ignores the result
        // still multiplies by 1.
        if (!platform) {
            *scale = 1.0f;
            return false;
        }
        return platform->GetData()->GetViewportScale(scale);
    }
};

host::gpu::Color4 ToDevice(const TColor& c)
{
    return host::gpu::Color4{c.r, c.g, c.b, c.a};
}

// Copies the light field by field into the device's layout. A type outside the three known ones
// becomes 0, and falloff is fixed at 1 because this function takes no value for it from TLight.
// The enabled flag is not carried over; CommitLights sends it by a separate call.
host::gpu::Light ToDevice(const TLight& l)
{
    host::gpu::Light out;
    switch (l.type) {
    case TLight::kDirectional:
        out.type = host::gpu::kLightDirectional;
        break;
    case TLight::kPoint:
        out.type = host::gpu::kLightPoint;
        break;
    case TLight::kSpot:
        out.type = host::gpu::kLightSpot;
        break;
    default:
        out.type = 0;
        break;
    }
    out.diffuse = ToDevice(l.diffuse);
    out.specular = ToDevice(l.specular);
    out.ambient = ToDevice(l.ambient);
    out.position[0] = l.position.x;
    out.position[1] = l.position.y;
    out.position[2] = l.position.z;
    out.direction[0] = l.direction.x;
    out.direction[1] = l.direction.y;
    out.direction[2] = l.direction.z;
    out.range = l.range;
    out.falloff = 1.0f;
    for (int i = 0; i < 3; ++i)
        out.attenuation[i] = l.attenuation[i];
    out.theta = l.theta;
    out.phi = l.phi;
    return out;
}

host::gpu::Material ToDevice(const TDeviceMaterial& m)
{
    host::gpu::Material out;
    out.diffuse = ToDevice(m.diffuse);
    out.ambient = ToDevice(m.ambient);
    out.specular = ToDevice(m.specular);
    out.emissive = ToDevice(m.emissive);
    out.power = m.power;
    return out;
}

// Values other than 1 and 2 clamp, so 0 or an unknown mode gives a valid device value.
uint32_t ToDeviceAddressMode(int32_t mode)
{
    if (mode == 1)
        return host::gpu::kAddressWrap;
    if (mode == 2)
        return host::gpu::kAddressMirror;
    return host::gpu::kAddressClamp;
}

} // namespace

// The newest instance becomes the one GetInstance answers. The caches are filled before anything
// can be sent, since their arrays hold no defined values until then. Capabilities are copied into
// atomics here so that other threads can read them without touching the device; without a device
// the defaults stand in.
TRendererImpl::TRendererImpl(std::unique_ptr<TDeviceHost> deviceHost)
    : m_host(deviceHost ? std::move(deviceHost) : std::make_unique<TPlatformDeviceHost>())
{
    g_instance = this;
    ResetStateCaches();
    host::gpu::Caps defaults;
    // A device streams its draws, so nothing limits a batch but the cache.
    defaults.maxPrimitiveCount = 0xFFFFF;
    const host::gpu::Device* device = Device();
    const host::gpu::Caps& caps = device ? device->GetCaps() : defaults;
    m_pow2Textures = caps.pow2Textures;
    m_squareTextures = caps.squareTextures;
    m_maxPrimitiveCount = caps.maxPrimitiveCount;
    // Stored after the capabilities: a thread that reads true here with acquire order also sees
    // the figures written above.
    m_hasDevice = device != nullptr;
}

TRendererImpl::~TRendererImpl()
{
    // A loader paused by this object must be let go before the object dies, or it would stay
    // paused with nobody left to resume it.
    if (m_loaderPaused) {
        m_loaderPaused = false;
        ResumeLoader();
    }
    ReleaseSavedTarget();
    m_normalizationCube.reset();
    // Cleared only if still ours, so destroying an older instance does not unregister a newer one.
    if (g_instance == this)
        g_instance = nullptr;
}

TRendererImpl* TRendererImpl::GetInstance()
{
    return g_instance;
}

host::gpu::Device* TRendererImpl::Device() const
{
    return m_host->GetDevice();
}

// An explicitly set front end wins over the singleton, which is how a test puts its own in place.
TRendererFrontEnd* TRendererImpl::FrontEnd() const
{
    return m_frontEnd ? m_frontEnd : TRenderer::GetInstance();
}

// Accepts every result, so callers can wrap a device call directly; success returns without a
// trace. Running out of video memory tells the platform first and is then logged like other
// failures.
void TRendererImpl::Report(host::gpu::Result result, int line) const
{
    if (result == host::gpu::kOk)
        return;
    if (result == host::gpu::kOutOfVideoMemory) {
        if (TPlatform* platform = TPlatform::Instance())
            platform->OutOfVideoMemory();
    }
    LogDeviceError(host::gpu::ResultText(result), result, "rendererimpl", line);
}

// Keys other than "gfxnull" answer an empty string. The device is not asked here: the atomic flag
// is read instead, because the question may come from a thread that must not use the device.
str TRendererImpl::GetOption(const str& key) const
{
    if (key != "gfxnull")
        return str();
    bool none = !m_hasDevice.load(std::memory_order_acquire) || GetSetting("shutdown") == "1";
    return none ? "1" : "0";
}

void TRendererImpl::SetOption(const str& key, const str& value)
{
    if (key == "failure")
        LogLine(StrPrintf("DirectX Failure: %s", value.c_str()));
}

// A sampler outside 0 to kSamplers - 1 is ignored, which keeps the writes inside the array. The
// device hears of the change at the next commit.
void TRendererImpl::SetTextureAddress(int u, int v, int sampler)
{
    if (sampler < 0 || sampler >= TDeviceState::kSamplers)
        return;
    m_pending.samplerAddress[sampler][0] = u;
    m_pending.samplerAddress[sampler][1] = v;
}

void TRendererImpl::SetLight(int index, const TLight& light)
{
    // The device lights a draw with a handful of lights; an index far
    // beyond would only grow the list without end.
    if (index < 0 || index > kMaxLightIndex)
        return;
    // The list grows to reach the index: setting light 2 in an empty list makes three entries,
    // with 0 and 1 left at their defaults. Entries are never removed here, so a light is put out
    // by setting it with enabled false.
    if (m_pending.lights.size() <= size_t(index))
        m_pending.lights.resize(size_t(index) + 1);
    m_pending.lights[size_t(index)] = light;
}

// Fills every byte, so each 32-bit entry reads 0xCDCDCDCD and the next value for any state is
// sent. Needed whenever the device may have lost its states; otherwise a value equal to the old
// entry would be dropped. The applied record is separate and has its own reset.
void TRendererImpl::ResetStateCaches()
{
    std::memset(m_renderStateCache, kUnsetByte, sizeof m_renderStateCache);
    std::memset(m_stageStateCache, kUnsetByte, sizeof m_stageStateCache);
    std::memset(m_samplerStateCache, kUnsetByte, sizeof m_samplerStateCache);
}

// The range test must come before the array is read. Without a device the cache stays as it was,
// so the value still goes out once a device exists.
void TRendererImpl::SetRenderStateCached(uint32_t state, uint32_t value)
{
    host::gpu::Device* device = Device();
    if (!device || state >= host::gpu::kRenderStateCount || m_renderStateCache[state] == value)
        return;
    // The cache keeps the value even when the device refuses it, so a
    // failed state is not sent again until it changes.
    m_renderStateCache[state] = value;
    Report(device->SetRenderState(state, value), __LINE__);
}

void TRendererImpl::SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value)
{
    host::gpu::Device* device = Device();
    if (!device || stage >= host::gpu::kStageCount || type >= kStateTypes)
        return;
    // One row of 64 types per stage: stage 1, type 3 is entry 67. The type limit above matters
    // because type 64 of stage 0 would land on type 0 of stage 1.
    uint32_t& cached = m_stageStateCache[stage * kStateTypes + type];
    if (cached == value)
        return;
    cached = value;
    Report(device->SetTextureStageState(stage, type, value), __LINE__);
}

void TRendererImpl::SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value)
{
    host::gpu::Device* device = Device();
    if (!device || sampler >= host::gpu::kStageCount || type >= kStateTypes)
        return;
    uint32_t& cached = m_samplerStateCache[sampler * kStateTypes + type];
    if (cached == value)
        return;
    cached = value;
    Report(device->SetSamplerState(sampler, type, value), __LINE__);
}

// False keeps the mode different from the applied one, so CommitState tries again next time. Modes
// other than 1 and 2 answer true without a device call and are recorded as applied.
bool TRendererImpl::ApplyShadeMode(int mode)
{
    host::gpu::Device* device = Device();
    if (!device)
        return false;
    // Toon and outline shading act when the mesh is drawn.
    if (mode != 1 && mode != 2)
        return true;
    host::gpu::Result result = device->SetRenderState(host::gpu::kRsShadeMode, uint32_t(mode));
    Report(result, __LINE__);
    return result == host::gpu::kOk;
}

// A reference of 0 turns the test off, as every alpha would pass it. With 128, pixels of alpha 128
// and above are drawn and lower ones are dropped.
bool TRendererImpl::ApplyAlphaTest(uint8_t ref)
{
    if (!Device())
        return false;
    if (ref != 0) {
        SetRenderStateCached(host::gpu::kRsAlphaTestEnable, 1);
        SetRenderStateCached(host::gpu::kRsAlphaRef, ref);
        SetRenderStateCached(host::gpu::kRsAlphaFunc, host::gpu::kCmpGreaterEqual);
    } else {
        SetRenderStateCached(host::gpu::kRsAlphaTestEnable, 0);
    }
    return true;
}

// Acts on sampler 0 alone, with one value for minifying, magnifying and mip levels. An unknown
// filter leaves the sampler unchanged but still answers true, so it is not tried again at each
// commit.
bool TRendererImpl::ApplyTextureFilter(int filter)
{
    if (!Device())
        return false;
    if (filter == 0 || filter == 1) {
        uint32_t value = filter == 0 ? host::gpu::kFilterPoint : host::gpu::kFilterLinear;
        SetSamplerStateCached(0, host::gpu::kSampMinFilter, value);
        SetSamplerStateCached(0, host::gpu::kSampMagFilter, value);
        SetSamplerStateCached(0, host::gpu::kSampMipFilter, value);
    }
    return true;
}

// Modes 2 and 3 go to the device as they are; others become 1. The call bypasses the state cache,
// so repeats are held back only by CommitState's comparison.
bool TRendererImpl::ApplyCullMode(int mode)
{
    host::gpu::Device* device = Device();
    if (!device)
        return false;
    uint32_t value = mode == 2 || mode == 3 ? uint32_t(mode) : 1u;
    host::gpu::Result result = device->SetRenderState(host::gpu::kRsCullMode, value);
    Report(result, __LINE__);
    return result == host::gpu::kOk;
}

// U and V are compared separately, so changing one axis of one sampler sends a single state. The
// applied value keeps the caller's mode number, not the device's, to match the pending record.
void TRendererImpl::ApplyTextureAddressing()
{
    for (int i = 0; i < TDeviceState::kSamplers; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            int32_t wanted = m_pending.samplerAddress[i][axis];
            if (wanted == m_applied.samplerAddress[i][axis])
                continue;
            uint32_t type = axis == 0 ? host::gpu::kSampAddressU : host::gpu::kSampAddressV;
            SetSamplerStateCached(uint32_t(i), type, ToDeviceAddressMode(wanted));
            m_applied.samplerAddress[i][axis] = wanted;
        }
    }
}

// A texture without device data unbinds the stage, so the draw does not use the texture bound
// before it.
void TRendererImpl::BindStage0(const std::shared_ptr<TTexture>& texture)
{
    host::gpu::Device* device = Device();
    if (!device)
        return;
    TTextureData* data = GetTextureData(texture);
    Report(device->SetTexture(0, data ? data->deviceTexture : nullptr), __LINE__);
}

bool TRendererImpl::CommitLights()
{
    host::gpu::Device* device = Device();
    if (!device)
        return true;
    if (m_applied.lights.size() < m_pending.lights.size()) {
        // An alpha of -1 marks a slot whose device light is unknown. It makes the comparison below
        // fail for ordinary lights, so even a default, disabled light is sent once.
        TLight unknown;
        unknown.ambient.a = -1.0f;
        m_applied.lights.resize(m_pending.lights.size(), unknown);
    }
    for (size_t i = 0; i < m_pending.lights.size(); ++i) {
        const TLight& light = m_pending.lights[i];
        if (light == m_applied.lights[i])
            continue;
        // Recorded before the device answers, so a light it refuses is not sent again until the
        // light changes.
        m_applied.lights[i] = light;
        if (!light.enabled) {
            Report(device->LightEnable(uint32_t(i), false), __LINE__);
            continue;
        }
        host::gpu::Result enabled = device->LightEnable(uint32_t(i), true);
        if (enabled != host::gpu::kOk) {
            Report(enabled, __LINE__);
            return false;
        }
        host::gpu::Result set = device->SetLight(uint32_t(i), ToDevice(light));
        if (set != host::gpu::kOk) {
            // A light whose values were refused is switched off again, so it cannot shine with old
            // ones. Unlike a failed enable, this does not stop the loop.
            Report(set, __LINE__);
            Report(device->LightEnable(uint32_t(i), false), __LINE__);
        }
    }
    return true;
}

void TRendererImpl::CommitState()
{
    // While the device is lost neither record changes, so the differences gathered meanwhile are
    // sent by the first commit after it returns.
    if (!IsDeviceUsable())
        return;
    TDeviceState& pending = m_pending;
    TDeviceState& applied = m_applied;
    bool combiner = false;

    if (pending.alphaWrite != applied.alphaWrite) {
        applied.alphaWrite = pending.alphaWrite;
        // ApplyBlendMode builds its factors from the applied write flags. Setting the applied mode
        // to -1 makes it run again below even when the mode itself did not change.
        applied.blendMode = -1;
    }
    if (pending.ambient != applied.ambient) {
        applied.ambient = pending.ambient;
        if (host::gpu::Device* device = Device())
            Report(device->SetRenderState(host::gpu::kRsAmbient, TColor32(pending.ambient).argb), __LINE__);
    }
    if (pending.colorWrite != applied.colorWrite) {
        applied.colorWrite = pending.colorWrite;
        applied.blendMode = -1;
    }
    if (pending.texture != applied.texture) {
        applied.texture = pending.texture;
        combiner = true;
        if (pending.texture) {
            // An atlas region is drawn from its page: binding another region
            // of the same page binds nothing.
            std::shared_ptr<TTexture> page = pending.texture->GetAtlasPage();
            if (page) {
                if (page != applied.boundTexture) {
                    applied.boundTexture = page;
                    BindStage0(page);
                }
            } else {
                applied.boundTexture = pending.texture;
                BindStage0(pending.texture);
            }
        } else {
            applied.texture = TNullTexture::GetInstance();
            // Replacing the bound texture here makes the next atlas region bind its page again,
            // even if that page was bound before the stage was emptied.
            applied.boundTexture = applied.texture;
            if (host::gpu::Device* device = Device())
                Report(device->SetTexture(0, nullptr), __LINE__);
        }
    }
    if (pending.shadeMode != applied.shadeMode && ApplyShadeMode(pending.shadeMode)) {
        applied.shadeMode = pending.shadeMode;
        combiner = true;
    }
    if (pending.blendMode != applied.blendMode && ApplyBlendMode(pending.blendMode)) {
        applied.blendMode = pending.blendMode;
        combiner = true;
    }
    if (pending.alphaTest != applied.alphaTest && ApplyAlphaTest(uint8_t(pending.alphaTest)))
        applied.alphaTest = pending.alphaTest;
    if (pending.textureFilter != applied.textureFilter && ApplyTextureFilter(pending.textureFilter))
        applied.textureFilter = pending.textureFilter;
    if (pending.cullMode != applied.cullMode && ApplyCullMode(pending.cullMode))
        applied.cullMode = pending.cullMode;
    if (std::memcmp(pending.samplerAddress, applied.samplerAddress, sizeof pending.samplerAddress) != 0)
        ApplyTextureAddressing();
    // Runs after the blend mode is stored, because the combiner chooses its alpha source from the
    // applied mode.
    if (combiner)
        ApplyTextureCombiner();
    if (pending.depthWrite != applied.depthWrite || pending.depthTest != applied.depthTest) {
        applied.depthWrite = pending.depthWrite;
        applied.depthTest = pending.depthTest;
        if (host::gpu::Device* device = Device()) {
            // The depth unit must be on for writing as well as testing. Write on with test off
            // therefore enables it with the always-pass comparison, so each pixel drawn stores its
            // depth.
            bool any = pending.depthWrite == 1 || pending.depthTest == 1;
            Report(device->SetRenderState(host::gpu::kRsZEnable, any ? 1 : 0), __LINE__);
            Report(device->SetRenderState(host::gpu::kRsZWriteEnable, uint32_t(pending.depthWrite)),
                   __LINE__);
            uint32_t func = pending.depthTest == 1 ? host::gpu::kCmpLessEqual : host::gpu::kCmpAlways;
            Report(device->SetRenderState(host::gpu::kRsZFunc, func), __LINE__);
        }
    }
    // A light the device refuses to enable ends the commit: the lights after
    // it and the material wait for the next one.
    if (!CommitLights())
        return;
    if (pending.material != applied.material) {
        applied.material = pending.material;
        if (host::gpu::Device* device = Device())
            Report(device->SetMaterial(ToDevice(pending.material)), __LINE__);
    }
}

// Sends its two states at once instead of waiting for a commit. Begin3d sets the opposite values,
// and the cache makes entering the same mode twice free.
bool TRendererImpl::Begin2d()
{
    SetRenderStateCached(host::gpu::kRsSpecularEnable, 0);
    SetRenderStateCached(host::gpu::kRsClipping, 0);
    return true;
}

bool TRendererImpl::Begin3d()
{
    SetRenderStateCached(host::gpu::kRsSpecularEnable, 1);
    SetRenderStateCached(host::gpu::kRsClipping, 1);
    return true;
}

// Each slot looks the instance up when it is called, so the slots may be filled before a renderer
// exists and do nothing once it is gone. Usability then answers false.
void InstallDeviceServices()
{
    TEngineServices::Renderer& renderer = EngineServices().renderer;
    renderer.setDeviceState = [](int code) {
        if (TRendererImpl* impl = TRendererImpl::GetInstance())
            impl->SetDeviceState(code);
    };
    renderer.startImagePrefetch = [](const str& listFile) {
        TImagePrefetch::Instance().Start(listFile.c_str());
    };
    renderer.firstFrameShown = [] { TImagePrefetch::Instance().Finish(); };
    renderer.setTargetSize = [](int width, int height) {
        if (TRendererImpl* impl = TRendererImpl::GetInstance())
            impl->SetTargetSize(width, height);
    };
    renderer.resetAppliedState = [] {
        if (TRendererImpl* impl = TRendererImpl::GetInstance())
            impl->ResetAppliedState();
    };
    renderer.isDeviceUsable = [] {
        TRendererImpl* impl = TRendererImpl::GetInstance();
        return impl && impl->IsDeviceUsable();
    };
}

} // namespace QL50
