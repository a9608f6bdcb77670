#pragma once

#include "core/platform/mutex.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/renderer/atlas_pack_node.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace QL50 {

class TAnimatedTexture;
class TTexture;

// One image waiting for an atlas page: where its pixels come from and the
// name its region texture is registered under.
class TTextureImageInfo : public TImageInfo
{
public:
    std::shared_ptr<TTexture> source;
    // The part of the source; all zero means the whole texture.
    TRect sourceRect;
    str name;

    // A source rectangle that leaves the source is logged and clamped to it.
    void Validate();
};

// Everything a run-time atlas holds and the build itself. The build runs on
// the loader thread and never touches the device: pages are put together as
// pixels in memory and handed to their textures, which send them to the
// device on the main thread. It can stop at any image and pick up where it
// stopped when the loader runs it again.
class TTextureAtlasData
{
public:
    // Makes an empty page texture off the main thread; tests swap it.
    using TPageFactory = std::function<std::shared_ptr<TTexture>(int width, int height)>;
    // How often a page is asked for, a millisecond apart, before the build
    // gives up.
    static constexpr int kPageAttempts = 100;

    TTextureAtlasData();
    ~TTextureAtlasData();

    TTextureAtlasData(const TTextureAtlasData&) = delete;
    TTextureAtlasData& operator=(const TTextureAtlasData&) = delete;

    // Main thread, before the build.
    void AddImage(const str& name);
    // Loads what is still to load on this thread (Build with wait).
    void LoadImagesNow();

    // The build: true once every image is on a page and every animation
    // draws its frames from there.
    bool Process();

    // Device loss and reset: the pages are unnamed, so after a reset their
    // pixels come from the copies kept here.
    void OnDeviceLost();
    void OnDeviceReset();

    float GetProgress() const;
    void SetBuilding() { m_building.store(true, std::memory_order_release); }
    bool IsBuilding() const { return m_building.load(std::memory_order_acquire); }

    // Copies the source rectangle of the source's pixels into the page's
    // pixels a quarter turn counter-clockwise: the source's top row becomes
    // the left column of the destination, read from bottom to top. Bad
    // rectangles are logged and cut to fit.
    static void CopyPixelsRotated(const TRect& destination, uint32_t* page, int pageWidth, int pageHeight,
                                  const TRect& sourceRect, const uint32_t* source, int sourcePitch,
                                  int sourceWidth, int sourceHeight, const str& sourceName);

    // The page size for images of that total area and longest side, before
    // packing grows it.
    static void ComputePageSize(uint64_t area, uint32_t longest, int* width, int* height);
    // What places as many images as fit into a page of a given size, in the
    // manner of PackAtlasImages: the placed ones lead the list, and the
    // result is how many they are.
    using TPagePacker = int (*)(const TRect& page, std::vector<TImageInfo*>& images);
    // Packs as many of the images as fit into a page of the given size,
    // growing it a step at a time up to the largest page while some do not
    // fit; returns how many were placed (they lead the list) with the final
    // size, or -1 when aborted says so between steps. Another packer may
    // stand in for the atlas's tree (to weigh one against the other).
    static int PackPage(std::vector<TImageInfo*>& images, int* width, int* height,
                        const std::function<bool()>& aborted, TPagePacker packer = &PackAtlasImages);

    // What the build made, for its users and tests.
    std::vector<std::shared_ptr<TTexture>> GetPages() const;
    std::vector<std::shared_ptr<TTexture>> GetRegionTextures() const;
    int GetTotalSteps() const { return m_totalSteps.load(std::memory_order_relaxed); }
    int GetDoneSteps() const { return m_doneSteps.load(std::memory_order_relaxed); }

    static void SetPageFactory(TPageFactory factory);

private:
    enum class TStop
    {
        kNone,
        kAbort, // the loader is stopping or gone: the build fails
        kPause, // the device is lost: the loader runs the build again later
    };
    struct TPage
    {
        std::shared_ptr<TTexture> texture;
        // The page's pixels, kept for every restore.
        std::vector<uint32_t> pixels;
        // The texture has taken the pixels (set again after each reset).
        std::atomic<bool> handedOver{false};
    };
    using TImageList = std::vector<std::unique_ptr<TTextureImageInfo>>;

    TStop CheckStop() const;
    TStop BuildTextures();
    TStop GatherAnimation(const std::shared_ptr<TAnimatedTexture>& animation);
    // false when the build cannot go on (abort, or no page could be made).
    bool BuildPage(TStop* stop);
    std::shared_ptr<TTexture> MakePage(int width, int height, TStop* stop);
    bool CopyIntoPage(TTextureImageInfo& entry, TPage& page);
    void MakeRegions(const std::vector<TImageInfo*>& placed, const std::shared_ptr<TTexture>& page);
    void HandOverPixels(TPage& page);
    // Keeps the image unless it is empty or larger than a page.
    bool Admit(std::unique_ptr<TTextureImageInfo> entry, TImageList& into);
    void Step(int limitBelowTotal, int amount = 1);

    std::deque<std::shared_ptr<TTexture>> m_plainImages;
    std::deque<std::shared_ptr<TAnimatedTexture>> m_animations;
    // Animations gathered so far (they stay queued until they are bound).
    size_t m_gatheredAnimations = 0;
    std::vector<std::shared_ptr<TAnimatedTexture>> m_keptAnimations;
    std::vector<std::shared_ptr<TTexture>> m_regionTextures;
    TImageList m_imagesToPlace;
    // Animation frames that show the same part of the same sheet as an
    // earlier frame, with that frame.
    std::vector<std::pair<std::unique_ptr<TTextureImageInfo>, const TTextureImageInfo*>> m_duplicates;
    // Held for the whole build.
    TMutex m_mutex;
    // Guards the list of pages and of region textures, which the device
    // hooks and users read on the main thread. Only the build adds to them;
    // a page, once listed, stays where it is.
    mutable TMutex m_pagesMutex;
    std::vector<std::unique_ptr<TPage>> m_pages;
    std::atomic<int> m_totalSteps{0};
    std::atomic<int> m_doneSteps{0};
    std::atomic<bool> m_building{false};
    bool m_gathered = false;
    bool m_finished = false;
};

} // namespace QL50
