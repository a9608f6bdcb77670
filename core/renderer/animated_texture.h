#pragma once

#include "core/renderer/animation_file.h"
#include "core/renderer/frame_animated_texture.h"

#include <atomic>
#include <map>
#include <memory>

namespace QL50 {

class TAssetManager;

// A texture whose picture is one frame of a sprite-sheet animation. Its
// animation file (XML, or the older binary ".anm") names the sheet image and
// cuts it into frames, each with a registration point, an optional transform
// and an alpha, and may describe timelines of key frames. The texture loads
// the sheet, makes one proxy texture per frame and draws whichever frame is
// current; it never changes its current frame by itself.
//
// With the option "proxyload" it makes no frame textures of its own: a texture
// atlas packs its frames and binds them by name.
class TAnimatedTexture : public TFrameAnimatedTexture
{
public:
    explicit TAnimatedTexture(const str& name);
    ~TAnimatedTexture() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    // Frames. Everything here loads the texture first when it is not loaded.
    int GetFrameCount() const override;
    // Selects the frame when -1 <= index < GetFrameCount(); -1 draws nothing.
    void SetFrame(int index) override;
    int GetCurrentFrame() const { return m_currentFrame.load(std::memory_order_relaxed); }
    // The frame's rectangle on the sheet; all zero out of range.
    TRect GetFrameRect(int index) const override;
    // The frame's registration point; (0, 0) out of range.
    TPoint GetFrameRegistration(int index) const;
    TPoint GetFrameOffset(int index) const override { return GetFrameRegistration(index); }
    // The frame as read from the file; null out of range.
    const TAnimationFrame* GetFrame(int index) const;
    std::shared_ptr<TTexture> GetCurrentFrameTexture();

    // Loads now when not loaded; on the loader's own thread the load runs
    // here.
    void EnsureLoaded();
    // Loads the animation now when needed; its sheet is loaded with it.
    void LoadWithSource() { EnsureLoaded(); }
    // Makes the textures registered as "<base name>[<i>]" the frame textures
    // (an atlas made them); frames without one draw nothing.
    void BindFrameTexturesByName();
    // The sheet the frames are cut from; empty once dropped or when an atlas
    // made the frames.
    std::shared_ptr<TTexture> GetSourceTexture() const;
    void DropSourceTexture();

    const std::map<str, std::shared_ptr<TKeyFramedAnimation>>& GetTimelines() const
    {
        return m_record->timelines;
    }
    std::shared_ptr<TKeyFramedAnimation> GetTimeline(const str& name) const;
    const TAnimationRecord& GetRecord() const { return *m_record; }

    // Asset and texture operations.
    void ReleaseDeviceData() override;
    void RestoreDeviceData() override;
    bool Load() override;
    // Draws the current frame around its registration point (unless the
    // parameters bring their own origin), under the frame's transform and
    // alpha.
    bool Draw(const TDrawParams& params) override;
    void CopyTo(int x, int y, const TRect* sourceRect, std::shared_ptr<TTexture> target) override;
    bool Lock(void** bits, int* pitch, int mode) override;
    void Unlock() override;
    // The current frame's size; 0 without frames or current frame.
    int GetWidth() const override;
    int GetHeight() const override;
    str GetName() const override;
    // A frame that has a texture answers for itself (an atlas region is
    // drawn even when the sheet it was cut from was slow); else the sheet.
    bool IsSlow() const override;
    bool IsRenderTarget() const override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const str& path, float quality) override;
    bool IsRotated() const override;
    bool IsNoRotate() const override;
    bool GetUVTransform(float out[4], bool* rotated) const override;
    TTexture* GetBindable() override;

private:
    friend std::shared_ptr<TAnimatedTexture> CreateAnimatedTexture(const str& name, bool wait);

    bool ReadAnimationFile();
    bool LoadSheet();
    void LoadHere();
    void BindFramesNow();
    std::shared_ptr<TTexture> FrameTexture(int index) const;
    // The sheet, else the current frame's texture.
    std::shared_ptr<TTexture> PixelTexture();

    std::unique_ptr<TAnimationRecord> m_record;
    std::atomic<int> m_currentFrame{0};
    // The texture that the open lock went to.
    std::shared_ptr<TTexture> m_locked;
};

// The file behind an animation name: its base (before the first '?'),
// lower-cased, with ".xml" added unless it ends so, followed by the options,
// when that file exists. Where the older forms are read, a ".anm" file
// stands in when there is no XML file. Empty when none exists.
str ResolveAnimationFileName(const str& name);

// The cached animated texture of that name, else a new one (loaded at once
// with wait). Empty when no animation file exists or a "mask=" option names
// no image.
std::shared_ptr<TAnimatedTexture> GetAnimatedTexture(const str& name, bool wait);
// A new animated texture registered under name (with aliases) and, unless
// "proxyload" is among its options, queued for loading.
std::shared_ptr<TAnimatedTexture> CreateAnimatedTexture(const str& name, bool wait);

// The texture as an animated texture, when it is one.
std::shared_ptr<TAnimatedTexture> AsAnimatedTexture(const std::shared_ptr<TTexture>& texture);
// The animated texture of an asset name; empty when the name designates no
// animation.
std::shared_ptr<TAnimatedTexture> FindAnimatedTexture(const str& name);

// Makes the asset manager create animated textures for ".xml" and ".anm"
// files.
void InstallAnimatedTextureFactory(TAssetManager& manager);

} // namespace QL50
