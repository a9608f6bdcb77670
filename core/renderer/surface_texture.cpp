/*
 * Implements a texture backed by its own pixel storage: creating it, loading its image, drawing it
 * in 2D, locking and copying its pixels, and connecting it to the renderer and asset manager. The
 * factories fill in name and flags, Load later decodes the file and sizes the storage, and the
 * device side reaches the data through the hooks at the end. State lives in a TDxTextureData
 * guarded by its own mutex, which is held for short reads and writes. Work that touches pixels
 * also takes the renderer's mutex, and takes it before the data mutex.
 */
#include "core/renderer/surface_texture.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/thread_index.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_state.h"
#include "core/renderer/surface_image.h"
#include "core/renderer/texture_layout.h"
#include "core/renderer/vertex_array.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace QL50 {
namespace {

bool OnMainThread()
{
    return GetThreadIndex() == 0;
}

TMutex* RendererMutex()
{
    // Without a renderer state there is no mutex to take, so callers have to reckon with null.
    TRendererState* state = GetRendererState();
    return state ? &state->mutex : nullptr;
}

bool HasOption(const str& name, const char* option)
{
    const char* text = name.c_str();
    const char* mark = std::strchr(text, '?');
    return mark && std::strstr(mark, option) != nullptr;
}

// "softwaretextureculling" is read at the first draw of any surface texture
// and kept for the run.
bool SoftwareCulling()
{
    static const bool culling = GetSettingBool("softwaretextureculling");
    return culling;
}

bool OutsideClip(const T2dVertex quad[4], const TRect& clip)
{
    // Compares the quad's bounding box, not its true outline. A rotated sprite whose box alone
    // reaches into the clip rectangle therefore counts as inside and is drawn; the error is on the
    // side of drawing too much.
    float left = quad[0].x, right = quad[0].x, top = quad[0].y, bottom = quad[0].y;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, quad[i].x);
        right = std::max(right, quad[i].x);
        top = std::min(top, quad[i].y);
        bottom = std::max(bottom, quad[i].y);
    }
    // Edges that touch the clip rectangle still count as inside.
    return left > float(clip.right) || right < float(clip.left) || top > float(clip.bottom) ||
           bottom < float(clip.top);
}

} // namespace

TSurfaceTexture::TSurfaceTexture() : m_data(std::make_unique<TDxTextureData>())
{
}

TSurfaceTexture::~TSurfaceTexture()
{
    // A lock still open holds the renderer's mutex, so it is given back before the data goes away.
    if (IsLocked())
        Unlock();
    bool unnamed = false;
    {
        TMutexLock lock(&m_data->GetMutex());
        unnamed = m_data->name.IsEmpty();
    }
    // Unnamed textures are registered under a name made from their address. That entry has to go,
    // because a later texture may be created at the same address.
    if (unnamed) {
        if (TAssetManager* manager = GetAssetManager())
            manager->UnregisterAsset(MakeTextureAssetName(this));
    }
}

TClassId TSurfaceTexture::GetClassId()
{
    // The function's own address serves as the class id: it is unique within the program and needs
    // no table of numbers.
    return reinterpret_cast<TClassId>(&TSurfaceTexture::GetClassId);
}

const char* TSurfaceTexture::GetClassName() const
{
    return "TSurfaceTexture";
}

bool TSurfaceTexture::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TTexture::IsKindOf(id);
}

bool TSurfaceTexture::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TSurfaceTexture::ReleaseDeviceData()
{
    m_data->ReleaseDevice();
}

void TSurfaceTexture::RestoreDeviceData()
{
    m_data->Restore();
    bool reload = false;
    {
        TMutexLock lock(&m_data->GetMutex());
        // Pixels kept in memory need no file, and a texture without a name has none to read. The
        // reload is queued after the mutex is released, since loading takes the same mutex.
        reload = !(m_data->flags & TTextureData::kKeepPixels) && !m_data->name.IsEmpty();
    }
    if (reload)
        QueueLoad(false);
}

void TSurfaceTexture::EnsureLoaded()
{
    // A failed load counts as settled too, so a broken file is not decoded again at each use.
    if (GetLoadState() != kNotLoaded)
        return;
    const TLoader* loader = GetLoader();
    // Without an asset manager, or on the loader thread itself, the image is loaded right here and
    // the state set by hand. Without a loader, the caller counts as not being the loader thread.
    if (!GetAssetManager() || (loader && loader->IsLoaderThread())) {
        SetLoadState(Load() ? kLoaded : kFailed);
        return;
    }
    LoadNow();
}

bool TSurfaceTexture::Load()
{
    str name;
    str mask;
    {
        // The names are copied out so that the mutex is free when LoadSurfaceImage takes it.
        TMutexLock lock(&m_data->GetMutex());
        name = m_data->name;
        mask = m_data->maskName;
    }
    if (!LoadSurfaceImage(*m_data, name, mask))
        return false;
    ApplyUVRule();
    OnDataReady();
    return true;
}

void TSurfaceTexture::ApplyUVRule()
{
    TMutexLock lock(&m_data->GetMutex());
    TDxTextureData& data = *m_data;
    // Equal sizes need no scaling, so the flag is cleared and GetUVTransform reports that there is
    // nothing to apply.
    if (data.width == data.textureWidth && data.height == data.textureHeight) {
        data.flags &= uint8_t(~TTextureData::kSmallerThanTexture);
        return;
    }
    data.flags |= TTextureData::kSmallerThanTexture;
    if (data.textureWidth > 0 && data.textureHeight > 0) {
        // Entries 2 and 3 scale the coordinates to the part of the storage the image fills: 100 x
        // 60 in 128 x 64 gives 0.78125 and 0.9375. Without storage they are left alone, which
        // avoids dividing by zero.
        data.uvTransform[2] = float(data.width) / float(data.textureWidth);
        data.uvTransform[3] = float(data.height) / float(data.textureHeight);
    }
}

void TSurfaceTexture::OnDataReady()
{
}

bool TSurfaceTexture::Draw(const TDrawParams& params)
{
    // Comes first because the size and the slow flag read below are settled by loading. False
    // means that nothing was drawn: no renderer, not in 2D, a slow texture, or a sprite culled by
    // the clip rectangle.
    EnsureLoaded();
    if (!GetRendererState())
        return false;
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->IsIn2d())
        return false;
    // Sprites come by the thousand a frame: what the draw needs of the data
    // is read under one lock.
    int width = 0;
    int height = 0;
    {
        TMutexLock lock(&m_data->GetMutex());
        if (m_data->flags & TTextureData::kSlow)
            return false;
        width = int(m_data->width);
        height = int(m_data->height);
    }

    TVec2 corners[4];
    TVec2 uv[2] = {TVec2(0.0f, 0.0f), TVec2(1.0f, 1.0f)};
    ComputeDrawQuad(params, width, height, IsMirrorInPlace(), corners, uv);
    const float uvs[4] = {uv[0].x, uv[0].y, uv[1].x, uv[1].y};
    T2dVertex quad[4];
    BuildQuadVerticesUntransformed(quad, corners, uvs, params.alpha, &params.colour);

    if (SoftwareCulling()) {
        TRect clip = renderer->GetClipRect();
        // A clip rectangle without width culls nothing.
        if (clip.left < clip.right) {
            const TRect viewport = renderer->GetViewport();
            // The quad is compared in viewport coordinates, so the clip rectangle is shifted by
            // the viewport's corner: a clip edge at 50 in a viewport starting at 20 becomes 30.
            clip = TRect(clip.left - viewport.left, clip.top - viewport.top, clip.right - viewport.left,
                         clip.bottom - viewport.top);
            if (OutsideClip(quad, clip))
                return false;
        }
    }

    const std::shared_ptr<T2dEffect>& effect = renderer->GetDefault2dEffect();
    // Sprites of one page come one after the other: the effect mostly holds
    // this texture already.
    if (effect->GetTexture().get() != this)
        effect->SetTexture(SharedTexture());
    // The default effect is shared by other draws, so a sprite's own blend mode is set just for
    // this call and the former one put back afterwards. The texture, in contrast, stays set.
    const bool ownBlend = params.blendMode != TDrawParams::kInheritBlend;
    const int savedBlend = effect->GetBlendMode();
    if (ownBlend)
        effect->SetBlendMode(params.blendMode);
    TVertexArray vertices = TVertexArray::From2dVertices(quad, 4);
    renderer->DrawVertices(kTriangleFan, vertices);
    if (ownBlend)
        effect->SetBlendMode(savedBlend);
    return true;
}

void TSurfaceTexture::CopyTo(int x, int y, const TRect* sourceRect, std::shared_ptr<TTexture> target)
{
    EnsureLoaded();
    TMutexLock lock(RendererMutex());
    // The target may be a proxy, in which case the pixels go to the surface texture behind it.
    std::shared_ptr<TSurfaceTexture> surface = GetSurfaceTextureOf(target);
    if (!surface)
        return;
    // On the main thread nothing is copied while the renderer is inside a draw block; the call
    // then returns silently.
    if (OnMainThread() && GetRendererState() && TRenderer::GetInstance()->IsInDrawBlock())
        return;
    // Clamped to both images; an empty or inverted rectangle copies nothing.
    TRect clamped;
    // x and y are passed by address because clamping may move them. Asking the target for its size
    // also loads it if that has not happened yet.
    if (!ClampCopyRect(sourceRect, GetWidth(), GetHeight(), &x, &y, surface->GetWidth(), surface->GetHeight(),
                       &clamped))
        return;
    m_data->CopyRect(x, y, &clamped, surface);
}

bool TSurfaceTexture::Lock(void** bits, int* pitch, int mode)
{
    // One lock at a time. On success the renderer's mutex stays held until Unlock, so the same
    // thread must call Unlock, and soon, as others wait for that mutex. The failure paths below
    // release it themselves.
    if (IsLocked())
        return false;
    if (OnMainThread())
        EnsureLoaded();
    // The mutex and the thread come first: a render target is read from the
    // device, which only the main thread may touch, and only between frames
    // of other threads.
    TMutex* mutex = RendererMutex();
    if (mutex)
        mutex->Lock();
    // A render target can be locked in mode 1 alone, the mode Save uses to read pixels, and from
    // the main thread alone.
    if (IsRenderTarget() && (mode != 1 || !OnMainThread())) {
        if (mutex)
            mutex->Unlock();
        return false;
    }
    if (!m_data->Lock(bits, pitch, mode)) {
        if (mutex)
            mutex->Unlock();
        return false;
    }
    {
        TMutexLock lock(&m_data->GetMutex());
        m_data->flags2 |= TTextureData::kLocked;
    }
    // Remembers which mutex was taken, because by the time of Unlock the renderer may be another
    // one.
    m_lockMutex = mutex;
    return true;
}

bool TSurfaceTexture::AddRows(int top, int bottom, const uint32_t* pixels, int pitch)
{
    // Needs an unlocked texture, the main thread and a non-empty range: rows 4 to 8 pass, 4 to 4
    // does not. The bottom row is not compared with the image height here.
    if (IsLocked() || !OnMainThread() || top < 0 || top >= bottom)
        return false;
    EnsureLoaded();
    TMutexLock lock(RendererMutex());
    return m_data->AddRows(uint32_t(top), uint32_t(bottom), pixels, pitch);
}

void TSurfaceTexture::Unlock()
{
    {
        TMutexLock lock(&m_data->GetMutex());
        // A second Unlock ends here, so the data is not unlocked twice and a mutex is not released
        // twice.
        if (!(m_data->flags2 & TTextureData::kLocked))
            return;
        m_data->flags2 &= uint8_t(~TTextureData::kLocked);
    }
    m_data->Unlock();
    TMutex* mutex = m_lockMutex;
    m_lockMutex = nullptr;
    // A renderer made anew meanwhile has a mutex this thread does not hold.
    if (mutex && mutex == RendererMutex())
        mutex->Unlock();
}

bool TSurfaceTexture::IsLocked() const
{
    TMutexLock lock(&m_data->GetMutex());
    return (m_data->flags2 & TTextureData::kLocked) != 0;
}

uint32_t TSurfaceTexture::ImageWidth() const
{
    TMutexLock lock(&m_data->GetMutex());
    return m_data->width;
}

uint32_t TSurfaceTexture::ImageHeight() const
{
    TMutexLock lock(&m_data->GetMutex());
    return m_data->height;
}

int TSurfaceTexture::GetWidth() const
{
    uint32_t width = ImageWidth();
    // A size of 0 before loading means "not known yet", so asking for the width may decode the
    // file. After a failed load the answer stays 0. ImageWidth gives the stored value without
    // loading anything.
    if (width == 0 && GetLoadState() == kNotLoaded) {
        const_cast<TSurfaceTexture*>(this)->EnsureLoaded();
        width = ImageWidth();
    }
    return int(width);
}

int TSurfaceTexture::GetHeight() const
{
    uint32_t height = ImageHeight();
    if (height == 0 && GetLoadState() == kNotLoaded) {
        const_cast<TSurfaceTexture*>(this)->EnsureLoaded();
        height = ImageHeight();
    }
    return int(height);
}

str TSurfaceTexture::GetName() const
{
    TMutexLock lock(&m_data->GetMutex());
    return m_data->name;
}

bool TSurfaceTexture::IsSlow() const
{
    // Decoding can itself set the slow flag, through an option or "autoslow", so the answer is not
    // known until the image is loaded.
    const_cast<TSurfaceTexture*>(this)->EnsureLoaded();
    TMutexLock lock(&m_data->GetMutex());
    return (m_data->flags & TTextureData::kSlow) != 0;
}

bool TSurfaceTexture::IsRenderTarget() const
{
    TMutexLock lock(&m_data->GetMutex());
    return m_data->IsRenderTarget();
}

bool TSurfaceTexture::HasAlpha()
{
    EnsureLoaded();
    TMutexLock lock(&m_data->GetMutex());
    return (m_data->flags & TTextureData::kAlpha) != 0;
}

void TSurfaceTexture::Clear()
{
    EnsureLoaded();
    // A render target is cleared by drawing a transparent rectangle over it, which needs a
    // renderer; other textures clear their data directly.
    if (!IsRenderTarget()) {
        m_data->Clear();
        return;
    }
    if (!GetRendererState())
        return;
    // The storage size, not the image size, so that the padding is cleared as well.
    const TPoint size = GetTextureSize();
    const TRect whole(0, 0, size.x, size.y);
    const TColor transparent(0.0f, 0.0f, 0.0f, 0.0f);
    TRenderer::GetInstance()->FillRect(&whole, &transparent, SharedTexture());
}

bool TSurfaceTexture::Save(const str& path, float quality)
{
    // Lock takes this mutex again further down on the same thread, so it has to be a mutex that
    // its owner may take twice.
    TMutexLock lock(RendererMutex());
    EnsureLoaded();
    const bool jpeg = std::strstr(path.c_str(), ".jpg") != nullptr;
    if (!jpeg && std::strstr(path.c_str(), ".png") == nullptr) {
        LogLine("TSurfaceTexture::Save only supports .jpg and .png files");
        return false;
    }
    void* bits = nullptr;
    int pitch = 0;
    if (!Lock(&bits, &pitch, 1))
        return false;
    const int width = int(ImageWidth());
    const int height = int(ImageHeight());
    // Lock gives the pitch in pixels and the writers want bytes: storage 128 wide means 512. Width
    // and height are the image's, so padding is not saved.
    const bool saved = jpeg ? SaveJpegImage(path.c_str(), quality, width, height, pitch * 4, bits)
                            : SavePngImage(path.c_str(), quality, width, height, pitch * 4, bits);
    Unlock();
    return saved;
}

bool TSurfaceTexture::IsNoRotate() const
{
    TMutexLock lock(&m_data->GetMutex());
    return (m_data->flags2 & TTextureData::kNoRotate) != 0;
}

bool TSurfaceTexture::GetUVTransform(float out[4], bool* rotated) const
{
    TMutexLock lock(&m_data->GetMutex());
    // False means the image fills its storage; out and rotated are then left as they were.
    if (!(m_data->flags & TTextureData::kSmallerThanTexture))
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = m_data->uvTransform[i];
    if (rotated)
        *rotated = false;
    return true;
}

TPoint TSurfaceTexture::GetTextureSize() const
{
    const_cast<TSurfaceTexture*>(this)->EnsureLoaded();
    TMutexLock lock(&m_data->GetMutex());
    return TPoint(int(m_data->textureWidth), int(m_data->textureHeight));
}

// Creation.

str MakeTextureAssetName(const void* texture)
{
    return StrPrintf("%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(texture)));
}

std::shared_ptr<TSurfaceTexture> CreateSurfaceTexture(const str& name, bool dontRegister)
{
    auto texture = std::make_shared<TSurfaceTexture>();
    if (!dontRegister) {
        // A texture without a name is registered under one made from its address. The name in its
        // data stays empty, which is how the destructor knows to unregister it.
        if (TAssetManager* manager = GetAssetManager())
            manager->RegisterAsset(name.IsEmpty() ? MakeTextureAssetName(texture.get()) : name, texture,
                                   false);
    }
    return texture;
}

std::shared_ptr<TTexture> LoadSurfaceTexture(const str& name, bool wait)
{
    // Nothing is logged here: the asset manager tells of names it cannot find.
    if (ResolveImageFileName(name).IsEmpty())
        return nullptr;
    if (std::shared_ptr<TTexture> cached = TTexture::FindLoaded(name))
        return cached;
    // With "noqueue" the texture is neither registered nor queued; it loads when something first
    // calls EnsureLoaded.
    const bool noQueue = HasOption(name, "noqueue");
    std::shared_ptr<TSurfaceTexture> texture = CreateSurfaceTexture(name, noQueue);
    {
        TMutexLock lock(&texture->GetData().GetMutex());
        // Set before the load is queued, since Load reads the name from here. The alpha flag
        // follows the image unless an option decides otherwise.
        texture->GetData().name = name;
        texture->GetData().flags |= TTextureData::kAlphaFromImage;
    }
    if (!noQueue) {
        texture->QueueLoad(wait);
        // Just a waiting caller gets null for a failed load; others receive the texture and find
        // the failure in its load state.
        if (wait && texture->GetLoadState() == TAsset::kFailed)
            return nullptr;
    }
    return texture;
}

std::shared_ptr<TTexture> LoadSurfaceTextureWithMask(const str& image, const str& mask, bool wait)
{
    if (ResolveImageFileName(image).IsEmpty() || ResolveImageFileName(mask).IsEmpty())
        return nullptr;
    // The pair is looked up and registered under a joint name such as "pic.png?mask=m.png", while
    // the data keeps image and mask apart.
    const str key = image + "?mask=" + mask;
    if (std::shared_ptr<TTexture> cached = TTexture::FindLoaded(key))
        return cached;
    std::shared_ptr<TSurfaceTexture> texture = CreateSurfaceTexture(key, false);
    {
        TMutexLock lock(&texture->GetData().GetMutex());
        // Alpha is set without kAlphaFromImage, so an image file lacking alpha cannot switch it
        // off again.
        texture->GetData().flags |= TTextureData::kAlpha;
        texture->GetData().name = image;
        texture->GetData().maskName = mask;
    }
    // Without wait nothing is queued here; the image loads at first use.
    if (wait) {
        if (texture->GetLoadState() == TAsset::kNotLoaded)
            texture->EnsureLoaded();
        if (texture->GetLoadState() == TAsset::kFailed)
            return nullptr;
    }
    return texture;
}

std::shared_ptr<TTexture> CreateEmptySurfaceTexture(int width, int height, bool alpha, int kind,
                                                    bool dontRegister, bool clear)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<TSurfaceTexture> texture = CreateSurfaceTexture(str(), dontRegister);
    TDxTextureData& data = texture->GetData();
    {
        TMutexLock lock(&data.GetMutex());
        if (alpha)
            data.flags |= TTextureData::kAlpha;
        data.flags2 |= TTextureData::kCreatedEmpty;
        // The kind selects the storage flags, and 5 combines those of 2 and 4. A value outside 1
        // to 5 adds none.
        switch (kind) {
        case 1:
            data.flags |= TTextureData::kRenderTarget;
            break;
        case 2:
            data.flags |= TTextureData::kDynamic;
            break;
        case 3:
            data.flags |= TTextureData::kSlow;
            break;
        case 4:
            data.flags |= TTextureData::kKeepPixels;
            break;
        case 5:
            data.flags |= TTextureData::kKeepPixels | TTextureData::kDynamic;
            break;
        default:
            break;
        }
    }
    if (!data.Allocate(uint32_t(width), uint32_t(height), clear))
        return nullptr;
    texture->ApplyUVRule();
    texture->OnDataReady();
    // There is no file to read, so the texture counts as loaded at once; otherwise EnsureLoaded
    // would try to load an image with an empty name.
    texture->SetLoadState(TAsset::kLoaded);
    return texture;
}

std::shared_ptr<TSurfaceTexture> GetSurfaceTextureOf(const std::shared_ptr<TTexture>& texture)
{
    if (!texture)
        return nullptr;
    if (texture->IsKindOf(TSurfaceTexture::GetClassId()))
        return std::static_pointer_cast<TSurfaceTexture>(texture);
    // Follows a proxy to its page, and on through further proxies, until a surface texture turns
    // up. Any other kind of texture, or a missing page, gives null.
    if (texture->IsKindOf(TProxyTexture::GetClassId()))
        return GetSurfaceTextureOf(static_cast<TProxyTexture&>(*texture).GetPage());
    return nullptr;
}

bool LoadSurfaceImage(TDxTextureData& record, const str& name, const str& maskName)
{
    uint8_t flags = 0;
    {
        TMutexLock lock(&record.GetMutex());
        // Works on a copy, so the mutex is free during the slow decoding. The decoder reads this
        // byte with its own flag names, so both sets of names must use the same bits.
        flags = record.flags;
    }
    TDecodedImage image;
    TImageOptions options;
    const bool decoded = DecodeSurfaceImage(name, maskName, &flags, &image, &options);
    {
        TMutexLock lock(&record.GetMutex());
        // Written back even when decoding failed, so the record keeps the flags and mask name
        // found up to that point.
        record.flags = flags;
        if (options.noRotate)
            record.flags2 |= TTextureData::kNoRotate;
        record.name = name;
        record.maskName = image.maskFile;
    }
    if (!decoded)
        return false;
    // A failed allocation still loads: the storage is made again at the next
    // restore or reload.
    if (record.Allocate(image.width, image.height, false)) {
        record.Upload(image.width, image.height, std::move(image.pixels));
    } else {
        TMutexLock lock(&record.GetMutex());
        record.width = image.width;
        record.height = image.height;
    }
    return true;
}

// Wiring.

namespace {

TTextureData* DataForDevice(const TTexture& texture)
{
    if (texture.IsKindOf(TSurfaceTexture::GetClassId())) {
        TDxTextureData& data =
            const_cast<TSurfaceTexture&>(static_cast<const TSurfaceTexture&>(texture)).GetData();
        // The first use on the main thread makes the device texture.
        if (OnMainThread())
            data.PrepareForDevice();
        return &data;
    }
    // Other textures are answered with the record of their atlas page, however many steps away it
    // is, or with null if there is no page.
    std::shared_ptr<TTexture> page = texture.GetAtlasPage();
    return page ? DataForDevice(*page) : nullptr;
}

} // namespace

void InstallTextureHooks()
{
    TTextureHooks hooks;
    // Data requests go through DataForDevice and may end at an atlas page, whereas lock and unlock
    // act on the given texture itself.
    hooks.getData = [](const TTexture& texture) { return DataForDevice(texture); };
    hooks.lock = [](TTexture& texture, void** bits, int* pitch, int mode) {
        return texture.Lock(bits, pitch, mode);
    };
    hooks.unlock = [](TTexture& texture) { texture.Unlock(); };
    hooks.get = [](const str& name) { return TTexture::Get(name); };
    SetTextureHooks(hooks);
}

void InstallTextureFactory(TAssetManager& manager)
{
    // Lets the asset manager make a texture from nothing but its name, by the same TTexture::Get
    // that the hook above uses.
    manager.SetFactory(TAssetKind::kTexture,
                       [](const str& ownName) -> std::shared_ptr<TAsset> { return TTexture::Get(ownName); });
}

} // namespace QL50
