#pragma once

#include "core/platform/mutex.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/texture_data.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

// The texture data record on the drawing device: the storage behind every
// surface texture. The device is used only on the main thread, where its
// context is current. Work asked for on another thread (a load on the loader
// thread, an atlas page made there) is kept as pixels in memory, and the
// device texture is made and filled from them at the record's first use on
// the main thread. A slow texture only ever has its pixels in memory.
//
// Pixels are engine pixels (B, G, R, A in memory, 0xAARRGGBB words); pitches
// count pixels. Lock hands out the image's rows, width × height.
class TDxTextureData : public TTextureData
{
public:
    TDxTextureData();
    ~TDxTextureData() override;

    // Sets the image size and works out the storage size (powers of two and
    // squares where the device needs them, never for slow textures). On the
    // main thread with a usable device the device texture is made at once
    // (cleared when asked, render targets excepted); otherwise the storage
    // waits for the first use. False when the size is refused or the device
    // cannot make the texture.
    bool Allocate(uint32_t width, uint32_t height, bool clear);

    // Level-0 pixels of the image, width × height packed rows. Storage larger
    // than the image gets the last column and row repeated once. Off the main
    // thread the pixels wait in memory for the first use; on the loader
    // thread while its finished loads are queued again nothing is kept
    // (false). The second form takes the buffer over when it keeps it.
    bool Upload(uint32_t width, uint32_t height, const uint32_t* pixels);
    bool Upload(uint32_t width, uint32_t height, TPixelBuffer pixels);

    // Mode 0 reads and writes, 1 only reads, 2 only writes (a dynamic
    // texture's old contents are dropped). A render target can only be read,
    // on the main thread, and gives what was drawn into it. A second lock
    // before Unlock fails.
    bool Lock(void** bits, int* pitch, int mode);
    void Unlock();
    bool IsLocked() const;
    // Rows of the image that only gain texels no draw has used, written to
    // the device texture ahead of the draws given so far (and to the kept
    // copy); main thread, storage of the image's size, no render target.
    bool AddRows(uint32_t top, uint32_t bottom, const uint32_t* pixels, int pitch);

    // Transparent black over the image; nothing for a render target.
    void Clear();
    // Copies rect (the whole image when null) of this texture to (x, y) of
    // target through both textures' locks; the caller has clamped it.
    void CopyRect(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& target);

    // Device loss: the device texture goes; pixels kept in memory stay.
    void ReleaseDevice();
    // After a reset: a named texture that keeps no pixels is reloaded by its
    // owner; anything else gets its device texture back, with its kept
    // pixels.
    void Restore();

    // Main thread: makes the device texture that waits to be made and sends
    // it the pixels waiting for it. True when a device texture exists.
    bool PrepareForDevice();

    // True while pixels wait in memory for the device.
    bool HasPendingUpload() const;

    // Compressed textures exist on another platform only: logs and fails.
    static bool LoadCompressed(const str& file, const str& mask);

    // Guards the record's fields against the loader thread.
    TMutex& GetMutex() const { return m_mutex; }

private:
    bool KeepsCopy() const;
    bool CreateDeviceTexture();
    bool WriteToDevice(const uint32_t* pixels, uint32_t width, uint32_t height, int pitch);
    bool StorePixels(uint32_t width, uint32_t height, const uint32_t* pixels, TPixelBuffer* owned);

    mutable TMutex m_mutex;
    // The image in memory: a slow texture's only storage, pixels waiting for
    // the device, or the copy of a texture that keeps its pixels.
    TPixelBuffer m_pixels;
    // The device texture is to be made at the first use on the main thread.
    bool m_deviceWanted = false;
    // m_pixels must be sent to the device at the first use.
    bool m_uploadPending = false;
    // The open lock, if any.
    bool m_locked = false;
    bool m_lockReadOnly = false;
    // Locked in memory rather than through a buffer read from the device.
    bool m_lockInMemory = false;
    std::vector<uint32_t> m_lockBuffer;
};

// The storage size for an image on the current device.
TPoint DeviceTextureSize(uint32_t width, uint32_t height, bool slow);

} // namespace QL50
