/*
 * Builds the pages of a run-time atlas in a run that can be broken off and taken up again.
 * AddImage queues plain images and animations; Process loads them into entries, packs the entries
 * page by page, copies their pixels in memory, hands these to the page texture, creates the region
 * textures and last binds the animations to them. What is left to do lives in members, so a later
 * run goes on from there. m_mutex is held through a whole run, while m_pagesMutex covers just the
 * lists of pages and regions.
 */
#include "core/renderer/texture_atlas_data.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/animated_texture.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/surface_texture.h"

#include "host/os/time.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace QL50 {
namespace {

// The twelfth root of two: a page grows by a semitone at a time.
constexpr double kGrowth = 1.0594630943592953;
// Also keeps Grow moving: from 32 a step gives 34, while a side of 8 would round back to 8 and the
// loop in PackPage would make no headway.
constexpr int kMinPageSide = 32;

TTextureAtlasData::TPageFactory& PageFactory()
{
    // One factory serves every atlas. While it is empty, MakePage falls back to MakeSurfacePage.
    static TTextureAtlasData::TPageFactory factory;
    return factory;
}

std::shared_ptr<TTexture> MakeSurfacePage(int width, int height)
{
    // Unnamed and not cached; made off the main thread, its storage waits in
    // memory for the first use.
    return CreateEmptySurfaceTexture(width, height, true, 0, true, false);
}

bool IsPowerOfTwo(uint32_t value)
{
    // Clearing the lowest set bit leaves nothing when just one bit was set. Zero has no bit at all
    // and is ruled out first.
    return value != 0 && (value & (value - 1)) == 0;
}

// The smallest power of two above the value.
uint32_t PowerOfTwoAbove(uint32_t value)
{
    // A power of two moves on to the next one: 100 and 64 both give 128. The bound on power stops
    // the shift at the top bit, before it could wrap to zero and loop forever.
    uint32_t power = 1;
    while (power <= value && power < 0x80000000u)
        power <<= 1;
    return power;
}

int Grow(int side)
{
    return std::min(static_cast<int>(side * kGrowth + 0.5), TTexture::GetMaxTextureSize());
}

void TurnBack(const std::vector<TImageInfo*>& images)
{
    // The packer swaps the sides of an image it turns, so they are swapped back before another
    // try. A 10x20 image lying at (5,7)-(25,17) becomes (7,5)-(17,25), 10 wide and 20 high again;
    // its position means nothing until it is packed anew.
    for (TImageInfo* image : images) {
        if (!image->rotated)
            continue;
        std::swap(image->rect.left, image->rect.top);
        std::swap(image->rect.right, image->rect.bottom);
        image->rotated = false;
    }
}

// The texture loads here and now when it is not loaded yet.
void LoadHere(const std::shared_ptr<TTexture>& texture)
{
    if (texture->GetLoadState() != TAsset::kNotLoaded)
        return;
    if (std::shared_ptr<TAnimatedTexture> animation = AsAnimatedTexture(texture)) {
        animation->EnsureLoaded();
    } else if (texture->IsKindOf(TSurfaceTexture::GetClassId())) {
        static_cast<TSurfaceTexture&>(*texture).EnsureLoaded();
    } else {
        texture->Load();
    }
}

// Assets dropped by the build die on the main thread, as every load's do.
void ReleaseLater(std::shared_ptr<TTexture> texture)
{
    if (!texture)
        return;
    // Without a manager the reference simply ends with this call, on the calling thread.
    if (TAssetManager* manager = GetAssetManager())
        manager->DeferRelease(std::move(texture));
}

bool HasOption(const str& name, const char* option)
{
    // The search starts at the question mark, so a base name that happens to contain the option's
    // text does not count. A name without one has no options.
    const char* options = std::strchr(name.c_str(), '?');
    return options && std::strstr(options, option);
}

bool SameRect(const TRect& a, const TRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Images.

void TTextureImageInfo::Validate()
{
    if (!source)
        return;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    // An all-zero rectangle, which stands for the whole texture, passes this test unchanged.
    if (sourceRect.left >= 0 && sourceRect.top >= 0 && sourceRect.right <= width &&
        sourceRect.bottom <= height)
        return;
    LogLine(Format("Bad TTextureInfo [%s] sourceRect[%d,%d][%d,%d] sourceTexture %d,%d", name,
                   sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, width, height));
    // Only the source rectangle is cut, not the size to be packed: (-4,0)-(20,16) on a 16x16
    // source becomes (0,0)-(16,16), while rect keeps its width of 24.
    sourceRect.left = std::max(sourceRect.left, 0);
    sourceRect.top = std::max(sourceRect.top, 0);
    sourceRect.right = std::min(sourceRect.right, width);
    sourceRect.bottom = std::min(sourceRect.bottom, height);
}

// Construction and set-up.

TTextureAtlasData::TTextureAtlasData() = default;

TTextureAtlasData::~TTextureAtlasData()
{
    // Waits for a Process run that still holds the mutex before the entries go. The duplicates
    // hold plain pointers to entries in the other list, but clearing them follows none of these.
    TMutexLock lock(&m_mutex);
    m_imagesToPlace.clear();
    m_duplicates.clear();
}

void TTextureAtlasData::SetPageFactory(TPageFactory factory)
{
    PageFactory() = std::move(factory);
}

void TTextureAtlasData::AddImage(const str& name)
{
    // The lists are filled without a lock, so nothing may join them once the build may be reading
    // them.
    if (IsBuilding()) {
        LogLine(Format("TTextureAtlas::AddImage: %s comes after the build has started", name));
        return;
    }
    // Animations are tried first; a name that finds none is taken as a plain texture, and one that
    // gives neither adds no image and no steps.
    if (std::shared_ptr<TAnimatedTexture> animation =
            FindAnimatedTexture(MergeAssetOptions(name, "slow,alpha,proxyload,keepsurface"))) {
        // An image still to be loaded counts two steps, a loaded one counts one. GatherAnimation
        // later adds the frames less one, so an unloaded animation of 8 frames comes to 2 + 7 = 9.
        m_totalSteps += animation->GetLoadState() == TAsset::kLoaded ? 1 : 2;
        m_animations.push_back(std::move(animation));
        return;
    }
    if (std::shared_ptr<TTexture> texture = TTexture::Get(MergeAssetOptions(name, "slow,proxyload"))) {
        m_totalSteps += texture->GetLoadState() == TAsset::kLoaded ? 1 : 2;
        m_plainImages.push_back(std::move(texture));
    }
}

void TTextureAtlasData::LoadImagesNow()
{
    // The lists stay as they are: this just brings the loading forward, and BuildTextures still
    // turns the images into entries.
    for (const std::shared_ptr<TTexture>& texture : m_plainImages) {
        if (texture->GetLoadState() == TAsset::kNotLoaded)
            texture->LoadNow();
    }
    for (const std::shared_ptr<TAnimatedTexture>& animation : m_animations)
        animation->LoadWithSource();
}

float TTextureAtlasData::GetProgress() const
{
    const int total = GetTotalSteps();
    if (!IsBuilding() || total == 0)
        return 0.0f;
    return static_cast<float>(GetDoneSteps()) / static_cast<float>(total);
}

void TTextureAtlasData::Step(int limitBelowTotal, int amount)
{
    // Holds the count short of the total until Process sets it at the end. With 10 steps and a
    // limit of 3, a step of 2 is taken up to a count of 6, so this call gets no further than 8.
    if (GetDoneSteps() < GetTotalSteps() - limitBelowTotal)
        m_doneSteps += amount;
}

std::vector<std::shared_ptr<TTexture>> TTextureAtlasData::GetPages() const
{
    TMutexLock lock(&m_pagesMutex);
    std::vector<std::shared_ptr<TTexture>> pages;
    // The references are copied under the lock, so the caller can walk the result while the build
    // lists more pages.
    for (const std::unique_ptr<TPage>& page : m_pages)
        pages.push_back(page->texture);
    return pages;
}

std::vector<std::shared_ptr<TTexture>> TTextureAtlasData::GetRegionTextures() const
{
    TMutexLock lock(&m_pagesMutex);
    return m_regionTextures;
}

// The build.

TTextureAtlasData::TStop TTextureAtlasData::CheckStop() const
{
    // A missing loader counts as a stop. Off the loader thread a pause is not reported, so a run
    // there goes on or aborts.
    TLoader* loader = GetLoader();
    if (!loader || loader->IsStopRequested())
        return TStop::kAbort;
    // A lost device waits for the loader to let go of its load mutex: the
    // build steps aside and the loader runs it again after the reset.
    if (loader->IsLoaderThread() && loader->IsPaused())
        return TStop::kPause;
    return TStop::kNone;
}

bool TTextureAtlasData::Process()
{
    TMutexLock lock(&m_mutex);
    // Pages made while the device was being reset were not taken. The
    // list is read under its lock but the pages are handed over outside it,
    // as locking a page waits for the frame being drawn.
    std::vector<TPage*> pages;
    {
        TMutexLock lock(&m_pagesMutex);
        for (const std::unique_ptr<TPage>& page : m_pages)
            pages.push_back(page.get());
    }
    for (TPage* page : pages)
        HandOverPixels(*page);
    // After a finished build, a further run does no more than hand over the pixels that the pages
    // above had not taken.
    if (m_finished)
        return true;

    if (!m_gathered) {
        const TStop stop = BuildTextures();
        if (stop == TStop::kAbort) {
            LogLine("TTextureAtlasData::Process: Error! Aborting the build!");
            return false;
        }
        // A pause fails the run like an abort, but nothing is lost: images not yet gathered are
        // still queued, and with m_gathered unset the next run carries on in BuildTextures.
        if (stop == TStop::kPause)
            return false;
        m_gathered = true;
    }

    // A successful BuildPage either places at least one image or drops one, so the list shrinks on
    // each pass and the loop ends.
    while (!m_imagesToPlace.empty()) {
        TStop stop = TStop::kNone;
        const bool built = BuildPage(&stop);
        // A failure without a stop reason means that no page texture could be made.
        if (!built && stop == TStop::kNone)
            return false;
        Step(3, 2);
        if (stop == TStop::kNone)
            stop = CheckStop();
        if (stop == TStop::kAbort) {
            LogLine("TTextureAtlasData::Process: Error! Aborting the build!");
            return false;
        }
        if (stop == TStop::kPause)
            return false;
    }

    // Binding comes last because it looks the frames up by name, and the regions carrying those
    // names exist once the pages are done. A pause is not heeded here; an abort leaves the unbound
    // animations queued.
    while (!m_animations.empty()) {
        std::shared_ptr<TAnimatedTexture> animation = std::move(m_animations.front());
        m_animations.pop_front();
        // The counter is an index from the front of the queue, so it moves down with every
        // animation taken off.
        if (m_gatheredAnimations > 0)
            --m_gatheredAnimations;
        animation->BindFrameTexturesByName();
        m_keptAnimations.push_back(std::move(animation));
        if (CheckStop() == TStop::kAbort)
            return false;
    }

    // Settles steps that were held back by Step or belonged to dropped images, so that progress
    // ends at exactly 1.
    m_doneSteps = GetTotalSteps();
    m_finished = true;
    return true;
}

bool TTextureAtlasData::Admit(std::unique_ptr<TTextureImageInfo> entry, TImageList& into)
{
    const int width = entry->rect.Width();
    const int height = entry->rect.Height();
    // The limit is inclusive: an image exactly as large as the largest page is kept. Nothing has
    // been placed yet, so rect holds just the size here.
    const int limit = TTexture::GetMaxTextureSize();
    if (width <= 0 || height <= 0) {
        LogLine(Format("TTextureAtlasData: dropping the empty image %s (%dx%d)", entry->name, width, height));
        ReleaseLater(std::move(entry->source));
        return false;
    }
    if (width > limit || height > limit) {
        LogLine(Format("TTextureAtlasData: dropping %s: %dx%d does not fit on a %dx%d page", entry->name,
                       width, height, limit, limit));
        ReleaseLater(std::move(entry->source));
        return false;
    }
    into.push_back(std::move(entry));
    return true;
}

TTextureAtlasData::TStop TTextureAtlasData::BuildTextures()
{
    while (!m_plainImages.empty()) {
        std::shared_ptr<TTexture> texture = std::move(m_plainImages.front());
        // Taken off the queue before the stop check below, by which time its entry is stored or
        // dropped; a resumed run therefore does not gather it twice.
        m_plainImages.pop_front();
        LoadHere(texture);
        auto entry = std::make_unique<TTextureImageInfo>();
        // The size is read after LoadHere, as it may not be known before. The source rectangle
        // stays all zero, which CopyIntoPage reads as the whole texture.
        entry->rect = TRect(0, 0, texture->GetWidth(), texture->GetHeight());
        entry->name = texture->GetName();
        entry->mayNotRotate = texture->IsNoRotate();
        entry->source = std::move(texture);
        Admit(std::move(entry), m_imagesToPlace);

        const TStop stop = CheckStop();
        if (stop == TStop::kAbort)
            LogLine("TTextureAtlasData::BuildTextures: Aborting the build!");
        if (stop != TStop::kNone)
            return stop;
    }

    // Animations stay queued for the binding in Process, so a counter marks how far gathering has
    // come. It moves on before the stop check, and a resumed run starts with the next animation.
    while (m_gatheredAnimations < m_animations.size()) {
        GatherAnimation(m_animations[m_gatheredAnimations]);
        ++m_gatheredAnimations;
        const TStop stop = CheckStop();
        if (stop == TStop::kAbort)
            LogLine("TTextureAtlasData::BuildTextures: Aborting the build (second loop)!");
        if (stop != TStop::kNone)
            return stop;
    }
    return TStop::kNone;
}

TTextureAtlasData::TStop
TTextureAtlasData::GatherAnimation(const std::shared_ptr<TAnimatedTexture>& animation)
{
    animation->EnsureLoaded();
    // An animation that failed to load does not stop the build; it adds no frames to the pages.
    if (animation->GetLoadState() != TAsset::kLoaded) {
        LogLine(Format("TTextureAtlasData: the animation %s did not load", animation->GetName()));
        return TStop::kNone;
    }
    const int frames = animation->GetFrameCount();
    m_totalSteps += frames - 1;
    const std::shared_ptr<TTexture> sheet = animation->GetSourceTexture();
    if (!sheet) {
        LogLine(Format("TTextureAtlasData: the animation %s has no sheet to pack", animation->GetName()));
        return TStop::kNone;
    }

    // Frames are read by index rather than selected: the animation may be
    // drawn on the main thread meanwhile.
    const str base = GetAssetBaseName(animation->GetName());
    // Maps each distinct frame rectangle to the entry kept for it, or to null when Admit dropped
    // that entry.
    std::vector<std::pair<TRect, const TTextureImageInfo*>> seen;
    for (int i = 0; i < frames; ++i) {
        const TRect frame = animation->GetFrameRect(i);
        auto entry = std::make_unique<TTextureImageInfo>();
        entry->rect = TRect(0, 0, frame.Width(), frame.Height());
        entry->source = sheet;
        entry->sourceRect = frame;
        entry->mayNotRotate = animation->IsNoRotate();
        entry->name = Format("%s[%d]", base, i);
        // Clamped before the comparison, so frames that end up with the same pixels are found
        // equal.
        entry->Validate();

        const auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& known) {
            return SameRect(known.first, entry->sourceRect);
        });
        if (same != seen.end()) {
            // A frame whose first showing was dropped is dropped with it.
            if (same->second)
                m_duplicates.emplace_back(std::move(entry), same->second);
            continue;
        }
        // Both are read before the entry is moved away. The pointer stays good because moving a
        // unique_ptr, here and later among the leftovers, does not move the object it owns.
        const TRect rect = entry->sourceRect;
        const TTextureImageInfo* kept = entry.get();
        seen.emplace_back(rect, Admit(std::move(entry), m_imagesToPlace) ? kept : nullptr);
    }

    if (!HasOption(animation->GetName(), "keepsurface")) {
        // The entries hold their own references, so the sheet outlives this until its last frame
        // has been copied.
        ReleaseLater(sheet);
        animation->DropSourceTexture();
    }
    Step(2);
    return TStop::kNone;
}

void TTextureAtlasData::ComputePageSize(uint64_t area, uint32_t longest, int* width, int* height)
{
    const int limit = TTexture::GetMaxTextureSize();
    // The side of a square of that area, rounded. An area of 50000 with a longest side of 100
    // gives 224, which is no power of two, so the width becomes 256 and the height 50000 / 256 =
    // 195. An area of zero ends as the smallest page.
    const uint64_t side = static_cast<uint64_t>(std::sqrt(static_cast<double>(area)) + 0.5);
    uint64_t w = longest >= side ? longest : side;
    uint64_t h = w > 0 ? area / w : 0;
    if (w > 0 && !IsPowerOfTwo(static_cast<uint32_t>(std::min<uint64_t>(w, 0x80000000u)))) {
        w = PowerOfTwoAbove(static_cast<uint32_t>(std::min<uint64_t>(w, 0x7FFFFFFFu)));
        h = area / w;
    }
    if (w > static_cast<uint64_t>(limit))
        w = h = static_cast<uint64_t>(limit);
    // Pages are never taller than the largest side either, however much
    // area waits.
    h = std::min<uint64_t>(h, static_cast<uint64_t>(limit));
    *width = std::max(static_cast<int>(w), kMinPageSide);
    *height = std::max(static_cast<int>(h), kMinPageSide);
}

int TTextureAtlasData::PackPage(std::vector<TImageInfo*>& images, int* width, int* height,
                                const std::function<bool()>& aborted, TPagePacker packer)
{
    const int limit = TTexture::GetMaxTextureSize();
    int count = 0;
    for (;;) {
        count = packer(TRect(0, 0, *width, *height), images);
        // What did not fit at the height limit is left for the next page.
        if (count == static_cast<int>(images.size()) || *height >= limit)
            break;
        // The shorter side grows, which keeps the page near square: 256x195 goes to 256x207, then
        // to 256x219.
        if (*width <= *height)
            *width = Grow(*width);
        else
            *height = Grow(*height);
        // Comes before the abort check too, so the images are handed back unturned.
        TurnBack(images);
        if (aborted && aborted())
            return -1;
    }
    // Growing stops once the height reaches the limit, which may leave the
    // width short of it: an image that fits only the largest page must still
    // get one, or every further page would be made empty.
    if (count == 0 && (*width < limit || *height < limit)) {
        TurnBack(images);
        *width = *height = limit;
        count = packer(TRect(0, 0, limit, limit), images);
    }
    return count;
}

std::shared_ptr<TTexture> TTextureAtlasData::MakePage(int width, int height, TStop* stop)
{
    const TPageFactory& factory = PageFactory();
    for (int attempt = 0; attempt < kPageAttempts; ++attempt) {
        std::shared_ptr<TTexture> page = factory ? factory(width, height) : MakeSurfacePage(width, height);
        if (page)
            return page;
        // Looked at between tries, so a stopping loader does not have to wait for all the
        // attempts.
        if (CheckStop() == TStop::kAbort) {
            *stop = TStop::kAbort;
            return nullptr;
        }
        host::os::SleepMs(1);
    }
    LogLine(Format("TTextureAtlasData::BuildPage: Failed to create a %dx%d page; giving up the build", width,
                   height));
    return nullptr;
}

bool TTextureAtlasData::BuildPage(TStop* stop)
{
    // A list of plain pointers lets the packer reorder the images while m_imagesToPlace keeps
    // owning them in its own order.
    std::vector<TImageInfo*> images;
    uint64_t area = 0;
    uint32_t longest = 0;
    for (const std::unique_ptr<TTextureImageInfo>& entry : m_imagesToPlace) {
        images.push_back(entry.get());
        const uint32_t w = static_cast<uint32_t>(entry->rect.Width());
        const uint32_t h = static_cast<uint32_t>(entry->rect.Height());
        // Widened before multiplying, as the product and the sum can outgrow 32 bits.
        area += uint64_t(w) * h;
        longest = std::max(longest, std::max(w, h));
    }
    int width = 0;
    int height = 0;
    ComputePageSize(area, longest, &width, &height);
    *stop = CheckStop();
    // Nothing has been changed yet, so after a pause this page is simply started afresh.
    if (*stop != TStop::kNone)
        return false;

    // Only an abort breaks off the packing. A pause that arrives from here on lets the page be
    // completed, and Process acts on it afterwards.
    const int count = PackPage(images, &width, &height, [this] { return CheckStop() == TStop::kAbort; });
    if (count < 0) {
        *stop = TStop::kAbort;
        return false;
    }
    if (count == 0) {
        // Every admitted image fits an empty page of the largest size; should
        // one not, it is dropped rather than paged forever.
        auto* first = static_cast<TTextureImageInfo*>(images.front());
        LogLine(Format("TTextureAtlasData::BuildPage: %s fits on no page; dropped", first->name));
        auto it = std::find_if(m_imagesToPlace.begin(), m_imagesToPlace.end(),
                               [&](const auto& entry) { return entry.get() == first; });
        ReleaseLater(std::move((*it)->source));
        m_imagesToPlace.erase(it);
        return true;
    }
    Step(2);

    auto page = std::make_unique<TPage>();
    page->texture = MakePage(width, height, stop);
    if (!page->texture)
        return false;
    // Starts as zeros, which is what the gaps between images keep.
    page->pixels.assign(size_t(width) * size_t(height), 0u);

    bool aborted = false;
    for (int i = 0; i < count; ++i) {
        auto& entry = static_cast<TTextureImageInfo&>(*images[size_t(i)]);
        entry.Validate();
        CopyIntoPage(entry, *page);
        if (CheckStop() == TStop::kAbort) {
            aborted = true;
            break;
        }
    }
    // Done after an abort as well: the page is listed with the pixels it has so far, but gets no
    // regions.
    HandOverPixels(*page);
    const std::shared_ptr<TTexture> texture = page->texture;
    {
        TMutexLock lock(&m_pagesMutex);
        m_pages.push_back(std::move(page));
    }
    if (aborted) {
        *stop = TStop::kAbort;
        return false;
    }

    // Regions are made only once the page has its pixels, so a region found
    // on the main thread never shows an empty page.
    const std::vector<TImageInfo*> placed(images.begin(), images.begin() + count);
    MakeRegions(placed, texture);

    // The leftovers stay, largest first, for the next page.
    std::unordered_set<const TImageInfo*> done(placed.begin(), placed.end());
    TImageList leftovers;
    for (TImageInfo* image : images) {
        if (done.count(image))
            continue;
        // Entries already moved out are null and match nothing. Walking images rather than the
        // owning list carries the packer's order over.
        auto it = std::find_if(m_imagesToPlace.begin(), m_imagesToPlace.end(),
                               [&](const auto& entry) { return entry.get() == image; });
        leftovers.push_back(std::move(*it));
    }
    // What is still here was placed. Its pixels are on the page, so the sources can go; this has
    // to follow MakeRegions, which reads the entries and compares their addresses.
    for (std::unique_ptr<TTextureImageInfo>& entry : m_imagesToPlace) {
        if (entry)
            ReleaseLater(std::move(entry->source));
    }
    m_imagesToPlace.swap(leftovers);
    return true;
}

bool TTextureAtlasData::CopyIntoPage(TTextureImageInfo& entry, TPage& page)
{
    const std::shared_ptr<TTexture>& source = entry.source;
    if (!source)
        return false;
    void* bits = nullptr;
    int pitch = 0;
    // When the lock fails, the image's place on the page stays zero and the build goes on with the
    // next image.
    if (!source->Lock(&bits, &pitch, 1)) {
        LogLine(Format("TTextureAtlasData: the pixels of %s cannot be read", entry.name));
        return false;
    }
    const int sourceWidth = source->GetWidth();
    const int sourceHeight = source->GetHeight();
    // The pitch counts pixels, not bytes, since it is used to index 32-bit values.
    const auto* from = static_cast<const uint32_t*>(bits);
    const TRect& placed = entry.rect;
    const int pageWidth = page.texture->GetWidth();
    const int pageHeight = page.texture->GetHeight();
    uint32_t* to = page.pixels.data();

    if (entry.rotated) {
        // The placed rectangle is already turned, so its height is the source's width: a 10x20
        // image placed as 20x10 is read as (0,0)-(10,20).
        const TRect rect =
            entry.sourceRect.right == 0 ? TRect(0, 0, placed.Height(), placed.Width()) : entry.sourceRect;
        CopyPixelsRotated(placed, to, pageWidth, pageHeight, rect, from, pitch, sourceWidth, sourceHeight,
                          source->GetName());
    } else {
        const TRect rect =
            entry.sourceRect.right == 0 ? TRect(0, 0, placed.Width(), placed.Height()) : entry.sourceRect;
        // Clamped to the source, the placed rectangle and the page.
        const int left = std::max(rect.left, 0);
        const int top = std::max(rect.top, 0);
        // The tightest of four bounds wins. A 64 wide image placed at column 200 of a 256 wide
        // page copies 256 - 200 = 56 columns.
        const int w =
            std::min({rect.right, sourceWidth, left + placed.Width(), left + pageWidth - placed.left}) - left;
        const int h =
            std::min({rect.bottom, sourceHeight, top + placed.Height(), top + pageHeight - placed.top}) - top;
        for (int y = 0; y < h; ++y) {
            // A negative width turned into size_t would be enormous, so it is taken as zero; a
            // negative height never enters the loop.
            std::memcpy(to + size_t(placed.top + y) * size_t(pageWidth) + size_t(placed.left),
                        from + size_t(top + y) * size_t(pitch) + size_t(left), size_t(std::max(w, 0)) * 4);
        }
    }
    source->Unlock();
    return true;
}

void TTextureAtlasData::CopyPixelsRotated(const TRect& destination, uint32_t* page, int pageWidth,
                                          int pageHeight, const TRect& sourceRect, const uint32_t* source,
                                          int sourcePitch, int sourceWidth, int sourceHeight,
                                          const str& sourceName)
{
    // A negative corner copies nothing at all, whereas the overruns below are cut to fit.
    if (sourceRect.left < 0 || sourceRect.top < 0 || destination.left < 0 || destination.top < 0) {
        LogLine(Format("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", sourceName));
        return;
    }
    int w = sourceRect.right - sourceRect.left;
    int h = sourceRect.bottom - sourceRect.top;
    if (sourceRect.right > sourceWidth) {
        LogLine(Format("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", sourceName));
        w = sourceWidth - sourceRect.left;
    }
    if (sourceRect.bottom > sourceHeight) {
        LogLine(Format("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", sourceName));
        h = sourceHeight - sourceRect.top;
    }
    // Turned, the image takes h columns and w rows of the page.
    if (destination.top + w > pageHeight) {
        LogLine(Format("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]", sourceName));
        w = pageHeight - destination.top;
    }
    if (destination.left + h > pageWidth) {
        LogLine(Format("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]", sourceName));
        h = pageWidth - destination.left;
    }
    for (int y = 0; y < h; ++y) {
        const uint32_t* row =
            source + size_t(sourceRect.top + y) * size_t(sourcePitch) + size_t(sourceRect.left);
        for (int x = 0; x < w; ++x) {
            // Source x runs up the page and source y runs to the right. In a 3x2 image placed at
            // the origin, pixel (0,0) lands in row 2, column 0, and pixel (2,1) in row 0, column
            // 1.
            page[size_t(destination.top + w - 1 - x) * size_t(pageWidth) + size_t(destination.left + y)] =
                row[x];
        }
    }
}

void TTextureAtlasData::HandOverPixels(TPage& page)
{
    if (page.handedOver || !page.texture)
        return;
    void* bits = nullptr;
    int pitch = 0;
    // The flag stays unset on failure, so the next Process run or device reset tries again.
    if (!page.texture->Lock(&bits, &pitch, 2))
        return;
    const int width = page.texture->GetWidth();
    const int height = page.texture->GetHeight();
    auto* to = static_cast<uint32_t*>(bits);
    // Copied row by row, as the texture's pitch may be larger than the width while the kept copy
    // has no gaps.
    for (int y = 0; y < height; ++y)
        std::memcpy(to + size_t(y) * size_t(pitch), page.pixels.data() + size_t(y) * size_t(width),
                    size_t(width) * 4);
    page.texture->Unlock();
    // While the loader's finished loads are queued again (the device is
    // being reset) the pixels may not be taken; the next run gives them again.
    const TLoader* loader = GetLoader();
    page.handedOver = !(loader && loader->IsLoaderThread() && loader->IsRequeueSet());
}

void TTextureAtlasData::MakeRegions(const std::vector<TImageInfo*>& placed,
                                    const std::shared_ptr<TTexture>& page)
{
    std::vector<std::shared_ptr<TTexture>> made;
    for (TImageInfo* image : placed) {
        auto& entry = static_cast<TTextureImageInfo&>(*image);
        if (auto region = TProxyTexture::Create(MergeAssetOptions(entry.name, "slow,proxyload"), entry.rect,
                                                page, entry.rotated))
            made.push_back(std::move(region));
        // Frames equal to this one share its rectangle, page and turn, and differ in name alone.
        // They are removed once served, so no pointer to this entry remains when BuildPage lets it
        // go.
        for (auto it = m_duplicates.begin(); it != m_duplicates.end();) {
            if (it->second != &entry) {
                ++it;
                continue;
            }
            if (auto region = TProxyTexture::Create(MergeAssetOptions(it->first->name, "slow,proxyload"),
                                                    entry.rect, page, entry.rotated))
                made.push_back(std::move(region));
            ReleaseLater(std::move(it->first->source));
            it = m_duplicates.erase(it);
        }
        Step(1);
    }
    // Locked for the append alone; creating the regions above does not hold up the main thread's
    // readers.
    TMutexLock lock(&m_pagesMutex);
    m_regionTextures.insert(m_regionTextures.end(), made.begin(), made.end());
}

// Device loss and reset.

void TTextureAtlasData::OnDeviceLost()
{
    // Takes the lock of the lists and not the build's own, which would make the device wait for a
    // whole Process run.
    TMutexLock lock(&m_pagesMutex);
    for (const std::unique_ptr<TPage>& page : m_pages)
        page->texture->ReleaseDeviceData();
}

void TTextureAtlasData::OnDeviceReset()
{
    TMutexLock lock(&m_pagesMutex);
    for (const std::unique_ptr<TPage>& page : m_pages) {
        page->texture->RestoreDeviceData();
        // Cleared after the texture is restored and before the hand-over, which would otherwise
        // skip a page that had taken its pixels earlier.
        page->handedOver = false;
        HandOverPixels(*page);
    }
}

} // namespace QL50
