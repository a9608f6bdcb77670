/*
 * Keeps a texture's pixels on the device, in memory, or both, and moves them between the two.
 * Device textures are made only on the main thread while the device is usable. Elsewhere the work
 * is put off: m_deviceWanted marks a texture still to be made, m_uploadPending marks contents
 * still to be sent, and PrepareForDevice settles both at a later use. Lock and Unlock expose
 * whichever copy is current, and ReleaseDevice and Restore carry the texture across a lost device.
 * Methods call each other while holding m_mutex, so it has to allow locking again by its owner.
 */
#include "core/renderer/dx_texture_data.h"

#include "core/assets/loader.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/thread_index.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_layout.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QL50 {
namespace {

bool OnMainThread()
{
    return GetThreadIndex() == 0;
}

bool OnLoaderThread()
{
    const TLoader* loader = GetLoader();
    return loader && loader->IsLoaderThread();
}

// The device to make textures on: only on the main thread, and only while
// the device can be used.
host::gpu::Device* DeviceHere()
{
    if (!OnMainThread())
        return nullptr;
    TRendererImpl* impl = TRendererImpl::GetInstance();
    if (!impl || !impl->IsDeviceUsable())
        return nullptr;
    return impl->GetDrawingDevice();
}

// Success returns silently. Running out of video memory is passed to the platform as well as
// logged. Nothing is returned, so callers still test the result themselves.
void Report(host::gpu::Result result, int line)
{
    if (result == host::gpu::kOk)
        return;
    if (result == host::gpu::kOutOfVideoMemory) {
        if (TPlatform* platform = TPlatform::Instance())
            platform->OutOfVideoMemory();
    }
    LogDeviceError(host::gpu::ResultText(result), result, "dxtexturedata", line);
}

TPixelBuffer NewPixels(uint32_t width, uint32_t height)
{
    return NewPixelBuffer(width, height);
}

void ForceOpaque(uint32_t* pixels, size_t count)
{
    // Sets the top byte, the alpha, and leaves the colour alone: 0x00123456 becomes 0xFF123456.
    for (size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
}

} // namespace

TPoint DeviceTextureSize(uint32_t width, uint32_t height, bool slow)
{
    // Without a renderer neither restriction applies, and the size follows from the image and slow
    // alone.
    const TRendererImpl* impl = TRendererImpl::GetInstance();
    const bool pow2 = impl && impl->RequiresPow2Textures();
    const bool square = impl && impl->RequiresSquareTextures();
    return ComputeTextureSize(width, height, slow, pow2, square);
}

TDxTextureData::TDxTextureData() = default;

TDxTextureData::~TDxTextureData() = default;

// Decides whether pixels stay in memory once they are on the device. Without the flag the device
// holds the only copy, and Restore leaves a named texture to its owner.
bool TDxTextureData::KeepsCopy() const
{
    return (flags & kKeepPixels) != 0;
}

bool TDxTextureData::CreateDeviceTexture()
{
    host::gpu::Device* device = DeviceHere();
    // Dropped before the device is checked, so after any failure deviceTexture is empty and never
    // an outdated texture.
    deviceTexture.reset();
    if (!device)
        return false;
    host::gpu::TextureDesc desc;
    desc.width = int(textureWidth);
    desc.height = int(textureHeight);
    // 0 asks for the whole chain, made again after every write.
    desc.levels = (flags & kMipmaps) ? 0 : 1;
    desc.alpha = (flags & kAlpha) != 0;
    desc.renderTarget = IsRenderTarget();
    // A render target is never requested as dynamic, even when both flags are set.
    desc.dynamic = !desc.renderTarget && (flags & kDynamic) != 0;
    std::shared_ptr<host::gpu::Texture> made;
    host::gpu::Result result = device->CreateTexture(desc, &made);
    Report(result, __LINE__);
    if (result != host::gpu::kOk || !made)
        return false;
    deviceTexture = std::move(made);
    return true;
}

// The pitch counts pixels, not bytes. The image may be smaller than the storage, but one larger in
// either direction is refused.
bool TDxTextureData::WriteToDevice(const uint32_t* pixels, uint32_t width, uint32_t height, int pitch)
{
    const std::shared_ptr<host::gpu::Texture>& texture = deviceTexture;
    if (!texture || !pixels || width == 0 || height == 0)
        return false;
    const uint32_t storageWidth = uint32_t(texture->Width());
    const uint32_t storageHeight = uint32_t(texture->Height());
    if (width > storageWidth || height > storageHeight)
        return false;
    host::gpu::Result result;
    if (width == storageWidth && height == storageHeight) {
        result = texture->Write(0, 0, int(width), int(height), pixels, pitch);
    } else {
        // Filtering at the image's edge must never reach undefined texels:
        // the last column and row are repeated once.
        const uint32_t paddedWidth = std::min(width + 1, storageWidth);
        const uint32_t paddedHeight = std::min(height + 1, storageHeight);
        // A 100x64 image in 128x64 storage is laid out as 101x64: the width has room for a
        // repeated column, the height has none for a row.
        std::vector<uint32_t> padded(size_t(paddedWidth) * paddedHeight);
        LayImageIntoStorage(pixels, width, height, pitch, padded.data(), paddedWidth, paddedHeight);
        result = texture->Write(0, 0, int(paddedWidth), int(paddedHeight), padded.data(), int(paddedWidth));
    }
    Report(result, __LINE__);
    return result == host::gpu::kOk;
}

// Takes over the buffer in owned if there is one, and otherwise copies pixels, whose rows must be
// packed without gaps. If the allocation fails, m_pixels keeps what it held.
bool TDxTextureData::StorePixels(uint32_t width, uint32_t height, const uint32_t* pixels, TPixelBuffer* owned)
{
    if (owned && *owned) {
        m_pixels = std::move(*owned);
        return true;
    }
    TPixelBuffer copy = NewPixels(width, height);
    if (!copy)
        return false;
    std::memcpy(copy.get(), pixels, size_t(width) * height * 4);
    m_pixels = std::move(copy);
    return true;
}

// The flags must be set before this call, since they choose the path: memory only for kSlow,
// otherwise a device texture made now or put off until the main thread can make one.
bool TDxTextureData::Allocate(uint32_t newWidth, uint32_t newHeight, bool clear)
{
    TMutexLock lock(&m_mutex);
    // The holder of a lock may still have a pointer into m_pixels, which is released below.
    if (m_locked)
        return false;
    size_t bytes = 0;
    // Tested before any field changes, so a refused size leaves the texture as it was.
    if (!ImageByteCount(newWidth, newHeight, &bytes))
        return false;
    width = newWidth;
    height = newHeight;
    const bool slow = (flags & kSlow) != 0;
    const TPoint size = DeviceTextureSize(newWidth, newHeight, slow);
    textureWidth = uint32_t(size.x);
    textureHeight = uint32_t(size.y);
    m_pixels.reset();
    m_uploadPending = false;
    m_deviceWanted = false;
    if (slow) {
        // Memory only, at the exact size: never drawn, only copied from.
        m_pixels = NewPixels(newWidth, newHeight);
        return m_pixels != nullptr;
    }
    if (DeviceHere()) {
        if (!CreateDeviceTexture())
            return false;
        if (clear && !IsRenderTarget()) {
            std::vector<uint32_t> zeros(size_t(newWidth) * newHeight);
            WriteToDevice(zeros.data(), newWidth, newHeight, int(newWidth));
        }
        return true;
    }
    // Made at the first use on the main thread; until then the pixels live
    // in memory (a texture made here starts transparent black).
    m_deviceWanted = true;
    // A render target has nothing to send; any other texture owes the device an upload or zeros.
    m_uploadPending = !IsRenderTarget();
    return true;
}

// Takes an image of exactly the allocated size with packed rows. Where the device can be reached
// it is written at once; elsewhere a copy is kept and marked as pending.
bool TDxTextureData::Upload(uint32_t imageWidth, uint32_t imageHeight, const uint32_t* pixels)
{
    TPixelBuffer none;
    TMutexLock lock(&m_mutex);
    if (!pixels || imageWidth != width || imageHeight != height || width == 0 || m_locked)
        return false;
    if (flags & kSlow)
        return StorePixels(width, height, pixels, &none);
    // Loads finished now are loaded again once the device is back.
    if (OnLoaderThread()) {
        const TLoader* loader = GetLoader();
        if (loader && loader->IsRequeueSet())
            return false;
    }
    // PrepareForDevice first makes a texture that an Allocate on another thread put off. Older
    // pending pixels it may send are overwritten by the write that follows.
    if (OnMainThread() && PrepareForDevice() && DeviceHere()) {
        const bool written = WriteToDevice(pixels, width, height, int(width));
        m_uploadPending = false;
        if (KeepsCopy())
            StorePixels(width, height, pixels, &none);
        else
            m_pixels.reset();
        return written;
    }
    if (!StorePixels(width, height, pixels, &none))
        return false;
    m_uploadPending = true;
    return true;
}

// Works like the overload above, but the buffer belongs to this call, so pixels that stay in
// memory are moved into m_pixels without a second allocation of the image's size.
bool TDxTextureData::Upload(uint32_t imageWidth, uint32_t imageHeight, TPixelBuffer pixels)
{
    TMutexLock lock(&m_mutex);
    if (!pixels || imageWidth != width || imageHeight != height || width == 0 || m_locked)
        return false;
    if (flags & kSlow)
        return StorePixels(width, height, nullptr, &pixels);
    if (OnLoaderThread()) {
        const TLoader* loader = GetLoader();
        if (loader && loader->IsRequeueSet())
            return false;
    }
    if (OnMainThread() && PrepareForDevice() && DeviceHere()) {
        const bool written = WriteToDevice(pixels.get(), width, height, int(width));
        m_uploadPending = false;
        if (KeepsCopy())
            m_pixels = std::move(pixels);
        else
            m_pixels.reset();
        return written;
    }
    m_pixels = std::move(pixels);
    m_uploadPending = true;
    return true;
}

// Makes a device texture that was put off and sends pending contents. Off the main thread it
// changes nothing and only tells whether a device texture exists, which does not mean that its
// pixels are current; Lock and AddRows therefore check the two marks as well.
bool TDxTextureData::PrepareForDevice()
{
    TMutexLock lock(&m_mutex);
    if ((flags & kSlow) || !OnMainThread())
        return deviceTexture != nullptr;
    // Pixels locked in memory are sent when the lock ends.
    if (m_locked && m_lockInMemory)
        return deviceTexture != nullptr && !m_deviceWanted;
    if (m_deviceWanted) {
        if (!DeviceHere())
            return false;
        // Cleared before the attempt, so a failed creation is not repeated at every use. Restore
        // can ask for the texture again.
        m_deviceWanted = false;
        if (!CreateDeviceTexture())
            return false;
    }
    if (deviceTexture && m_uploadPending) {
        m_uploadPending = false;
        if (m_pixels) {
            WriteToDevice(m_pixels.get(), width, height, int(width));
            if (!KeepsCopy())
                m_pixels.reset();
        } else if (!IsRenderTarget()) {
            // Pending without pixels stands for a cleared texture, so zeros are written in place
            // of whatever the new storage holds.
            std::vector<uint32_t> zeros(size_t(width) * height);
            WriteToDevice(zeros.data(), width, height, int(width));
        }
    }
    return deviceTexture != nullptr;
}

bool TDxTextureData::HasPendingUpload() const
{
    TMutexLock lock(&m_mutex);
    return m_uploadPending || m_deviceWanted;
}

// Mode 1 only reads; modes 0 and 2 write back at Unlock. Mode 2 gives up the old contents, so a
// dynamic texture on the device skips the read and starts from zeros. The pitch returned counts
// pixels. Only one lock can be held at a time, and until Unlock ends it uploads, row writes and a
// new Allocate are refused.
bool TDxTextureData::Lock(void** bits, int* pitch, int mode)
{
    TMutexLock lock(&m_mutex);
    if (m_locked || mode < 0 || mode > 2 || !bits || !pitch || width == 0 || height == 0)
        return false;
    const size_t count = size_t(width) * height;
    const bool alpha = (flags & kAlpha) != 0;
    if (IsRenderTarget()) {
        // Only what was drawn can be read, and only where the device is.
        if (mode != 1 || !OnMainThread() || !PrepareForDevice() || !DeviceHere())
            return false;
        m_lockBuffer.assign(count, 0);
        host::gpu::Result result =
            deviceTexture->Read(0, 0, int(width), int(height), m_lockBuffer.data(), int(width));
        Report(result, __LINE__);
        if (result != host::gpu::kOk) {
            m_lockBuffer = {};
            return false;
        }
        // Without kAlpha the stored alpha carries no meaning, so the reader gets full opacity.
        if (!alpha)
            ForceOpaque(m_lockBuffer.data(), count);
        m_lockReadOnly = true;
        m_lockInMemory = false;
    } else if (!(flags & kSlow) && PrepareForDevice() && !m_deviceWanted && !m_uploadPending &&
               DeviceHere()) {
        if (mode == 2 && (flags & kDynamic)) {
            m_lockBuffer.assign(count, 0);
        } else {
            m_lockBuffer.resize(count);
            host::gpu::Result result =
                deviceTexture->Read(0, 0, int(width), int(height), m_lockBuffer.data(), int(width));
            Report(result, __LINE__);
            if (result != host::gpu::kOk) {
                m_lockBuffer = {};
                return false;
            }
            if (!alpha && mode != 2)
                ForceOpaque(m_lockBuffer.data(), count);
        }
        m_lockReadOnly = mode == 1;
        // Tells Unlock that the pixels are in m_lockBuffer and must be written to the device from
        // there.
        m_lockInMemory = false;
    } else {
        // The pixels in memory are the texture's current ones, unless a
        // device texture holds them where this thread cannot reach it.
        if (!m_pixels) {
            if (deviceTexture && !m_deviceWanted && !m_uploadPending)
                return false;
            m_pixels = NewPixels(width, height);
            if (!m_pixels)
                return false;
        }
        if (!alpha && mode != 2)
            ForceOpaque(m_pixels.get(), count);
        // The caller works directly on m_pixels, so Unlock has nothing to copy and only marks them
        // as pending.
        m_lockReadOnly = mode == 1;
        m_lockInMemory = true;
        *bits = m_pixels.get();
        *pitch = int(width);
        m_locked = true;
        return true;
    }
    *bits = m_lockBuffer.data();
    *pitch = int(width);
    m_locked = true;
    return true;
}

void TDxTextureData::Unlock()
{
    TMutexLock lock(&m_mutex);
    if (!m_locked)
        return;
    // Cleared ahead of PrepareForDevice, which sends nothing while a lock in memory is held.
    m_locked = false;
    if (m_lockInMemory) {
        m_lockInMemory = false;
        if (!m_lockReadOnly && !(flags & kSlow)) {
            m_uploadPending = true;
            // On the main thread this sends the pixels now; on another thread they stay pending.
            PrepareForDevice();
        }
        return;
    }
    if (!m_lockReadOnly && deviceTexture) {
        WriteToDevice(m_lockBuffer.data(), width, height, int(width));
        // The kept copy takes the edit too, or a later Restore would bring back the old pixels.
        if (KeepsCopy())
            StorePixels(width, height, m_lockBuffer.data(), nullptr);
    }
    m_lockBuffer = {};
}

// Writes the rows from top up to, but not including, bottom: 10 and 20 send ten rows. The pixels
// pointer is the start of the whole image, not of row top. False is returned without a write when
// the texture is not settled on the device or cannot take rows on their own.
bool TDxTextureData::AddRows(uint32_t top, uint32_t bottom, const uint32_t* pixels, int pitch)
{
    TMutexLock lock(&m_mutex);
    if (m_locked || !pixels || top >= bottom || bottom > height || pitch < int(width) || IsRenderTarget() ||
        (flags & kSlow))
        return false;
    if (!PrepareForDevice() || m_deviceWanted || m_uploadPending || !DeviceHere())
        return false;
    // Storage wider or taller than the image repeats its edge, which only a
    // whole write lays out.
    const std::shared_ptr<host::gpu::Texture>& texture = deviceTexture;
    if (uint32_t(texture->Width()) != width || uint32_t(texture->Height()) != height)
        return false;
    // Rows can only be added to a copy that exists; without one, memory and device would disagree.
    if (KeepsCopy() && !m_pixels)
        return false;
    const uint32_t* first = pixels + size_t(top) * size_t(pitch);
    const host::gpu::Result result =
        texture->WriteAhead(0, int(top), int(width), int(bottom - top), first, pitch);
    Report(result, __LINE__);
    if (result != host::gpu::kOk)
        return false;
    // Updated only after the device took the rows. They are copied one by one because the source
    // pitch may exceed the width, while the kept copy is packed.
    if (KeepsCopy()) {
        for (uint32_t row = top; row < bottom; ++row)
            std::memcpy(m_pixels.get() + size_t(row) * width, pixels + size_t(row) * size_t(pitch),
                        size_t(width) * 4);
    }
    return true;
}

bool TDxTextureData::IsLocked() const
{
    TMutexLock lock(&m_mutex);
    return m_locked;
}

void TDxTextureData::Clear()
{
    TMutexLock lock(&m_mutex);
    if (IsRenderTarget() || width == 0 || height == 0)
        return;
    if (m_locked) {
        LogLine("TDxTextureData::Clear failed to lock");
        return;
    }
    const size_t count = size_t(width) * height;
    // The memory copy is zeroed along with the device, so that a later upload from it does not
    // undo the clear.
    if (m_pixels)
        std::fill(m_pixels.get(), m_pixels.get() + count, 0u);
    if (flags & kSlow)
        return;
    if (PrepareForDevice() && DeviceHere()) {
        std::vector<uint32_t> zeros(count);
        WriteToDevice(zeros.data(), width, height, int(width));
        return;
    }
    if (deviceTexture && !m_deviceWanted && !m_pixels) {
        // Only the device holds the pixels, and it cannot be reached here.
        LogLine("TDxTextureData::Clear failed to lock");
        return;
    }
    if (!m_pixels)
        m_pixels = NewPixels(width, height);
    m_uploadPending = true;
}

void TDxTextureData::CopyRect(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& target)
{
    if (!target)
        return;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    {
        // The mutex is held only while the size is read, so this object's mutex is free again when
        // the target is locked.
        TMutexLock lock(&m_mutex);
        sourceWidth = width;
        sourceHeight = height;
    }
    void* sourceBits = nullptr;
    int sourcePitch = 0;
    if (!Lock(&sourceBits, &sourcePitch, 1))
        return;
    void* targetBits = nullptr;
    int targetPitch = 0;
    // Mode 0 keeps the target's existing pixels, since those outside the rectangle are written
    // back unchanged.
    if (!target->Lock(&targetBits, &targetPitch, 0)) {
        // The source lock must end on this path too, or later locks and uploads of this texture
        // would be refused.
        Unlock();
        return;
    }
    // Clamped again against both locks, whatever the caller did.
    TRect clamped;
    int toX = x;
    int toY = y;
    // The smaller of width and pitch keeps a copied row from running into the next one.
    const int targetWidth = std::min(target->GetWidth(), targetPitch);
    if (ClampCopyRect(rect, int(sourceWidth), int(sourceHeight), &toX, &toY, targetWidth, target->GetHeight(),
                      &clamped)) {
        const auto* from = static_cast<const uint32_t*>(sourceBits);
        auto* to = static_cast<uint32_t*>(targetBits);
        const size_t rowBytes = size_t(clamped.Width()) * 4;
        // Rows shift by toY - clamped.top: with top 5 and toY 20, source row 7 lands in target row
        // 22.
        for (int row = clamped.top; row < clamped.bottom; ++row)
            std::memcpy(to + size_t(row - clamped.top + toY) * size_t(targetPitch) + size_t(toX),
                        from + size_t(row) * size_t(sourcePitch) + size_t(clamped.left), rowBytes);
    }
    target->Unlock();
    Unlock();
}

// Drops the device texture but keeps the size and flags, from which Restore can make it again. Off
// the main thread it does nothing.
void TDxTextureData::ReleaseDevice()
{
    TMutexLock lock(&m_mutex);
    if (!OnMainThread())
        return;
    if (deviceTexture) {
        deviceTexture.reset();
        // Pixels kept in memory go back at the next use; a texture loaded
        // from its file without a copy is loaded again by its owner.
        if (m_pixels && !(flags & kSlow))
            m_uploadPending = true;
    }
}

// Brings the texture back after ReleaseDevice. Memory-only textures and named ones without a copy
// are left alone. If the device cannot be used here, the marks stay set and the first use on the
// main thread does the work.
void TDxTextureData::Restore()
{
    TMutexLock lock(&m_mutex);
    if ((!name.IsEmpty() && !KeepsCopy()) || (flags & kSlow) || width == 0 || height == 0)
        return;
    if (!deviceTexture && !m_deviceWanted) {
        m_deviceWanted = true;
        if (!m_pixels && !IsRenderTarget())
            m_uploadPending = true; // cleared, as a new texture
    }
    if (!DeviceHere())
        return;
    if (m_deviceWanted) {
        m_deviceWanted = false;
        if (!CreateDeviceTexture()) {
            LogLine(StrPrintf("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)", int(width),
                              int(height), int(textureWidth), int(textureHeight)));
            if (TRendererImpl* impl = TRendererImpl::GetInstance())
                impl->SetOption("failure", "texture:create");
            return;
        }
    }
    // A newly made device texture holds none of the image, so the memory copy is sent even if an
    // earlier device texture already had it.
    if (m_pixels)
        m_uploadPending = true;
    PrepareForDevice();
}

// Opens neither file: it logs both names and returns false for any input, so a caller must be
// ready for failure.
bool TDxTextureData::LoadCompressed(const str& file, const str& mask)
{
    LogLine(Format("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
                   file, mask));
    return false;
}

} // namespace QL50
