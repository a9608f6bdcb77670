/*
 * Turns an animation file into a drawable texture. Loading reads the file into a record, loads the
 * sheet image it names and cuts one proxy texture per frame; drawing then passes to the texture at
 * the current index. That record is the state shared by loading, queries and drawing, and frame
 * queries trigger the load themselves through EnsureLoaded. With "proxyload" the load stops before
 * the proxies, and BindFrameTexturesByName has to supply them. The free functions at the end check
 * that a file exists, consult the asset manager's cache, and register a new texture before queuing
 * it.
 */
#include "core/renderer/animated_texture.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/surface_image.h"
#include "core/renderer/surface_texture.h"

#include <cstring>
#include <string>

namespace QL50 {
namespace {

// The text from the first '?' on, or empty.
std::string OptionText(const str& name)
{
    const char* text = name.c_str();
    const char* mark = std::strchr(text, '?');
    return mark ? std::string(mark) : std::string();
}

std::string BaseText(const str& name)
{
    const char* text = name.c_str();
    const char* mark = std::strchr(text, '?');
    return mark ? std::string(text, size_t(mark - text)) : std::string(text);
}

// Searches for a plain substring from the '?' on, so the text of one option should not occur
// inside another option or a value.
bool HasOption(const str& name, const char* option)
{
    return OptionText(name).find(option) != std::string::npos;
}

// The value of "key" among the options, up to the next ',' or '?'; empty
// when the key is absent.
std::string OptionValue(const str& name, const char* key)
{
    const std::string options = OptionText(name);
    const size_t at = options.find(key);
    if (at == std::string::npos)
        return std::string();
    // For "hero.xml?image=sheet.png,norotate" and the key "image=", the options start at '?', the
    // value runs from 7 to the comma at 16, and the result is "sheet.png". The key has to include
    // its '='.
    const size_t start = at + std::strlen(key);
    const size_t end = options.find_first_of(",?", start);
    return options.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool OnLoaderThread()
{
    const TLoader* loader = GetLoader();
    return loader && loader->IsLoaderThread();
}

// A texture that the sheet finder made: loaded here and now.
bool LoadSheetHere(const std::shared_ptr<TTexture>& sheet)
{
    if (std::shared_ptr<TSurfaceTexture> surface = GetSurfaceTextureOf(sheet)) {
        if (surface == sheet)
            surface->EnsureLoaded();
    }
    return sheet->GetLoadState() == TAsset::kLoaded;
}

} // namespace

// Neither registers nor loads; CreateAnimatedTexture does both. The object must be owned by a
// shared_ptr, because loading hands out weak_from_this().
TAnimatedTexture::TAnimatedTexture(const str& name) : m_record(std::make_unique<TAnimationRecord>())
{
    m_record->name = name;
}

TAnimatedTexture::~TAnimatedTexture()
{
    if (TAssetManager* manager = GetAssetManager())
        manager->UnregisterAsset(m_record->name);
}

TClassId TAnimatedTexture::GetClassId()
{
    // The function's own address is the id, so a class that does the same with its own function
    // gets a different one.
    return reinterpret_cast<TClassId>(&TAnimatedTexture::GetClassId);
}

const char* TAnimatedTexture::GetClassName() const
{
    return "TAnimatedTexture";
}

bool TAnimatedTexture::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TTexture::IsKindOf(id);
}

bool TAnimatedTexture::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TAnimatedTexture::LoadHere()
{
    SetLoadState(Load() ? kLoaded : kFailed);
}

// Any state but kNotLoaded returns at once, so a failed load is not tried again. Returning
// therefore does not mean that frames exist, and callers still check the index against the count.
void TAnimatedTexture::EnsureLoaded()
{
    if (GetLoadState() != kNotLoaded)
        return;
    if (!GetAssetManager() || OnLoaderThread()) {
        LoadHere();
        return;
    }
    LoadNow();
}

int TAnimatedTexture::GetFrameCount() const
{
    const_cast<TAnimatedTexture*>(this)->EnsureLoaded();
    return m_record->GetFrameCount();
}

void TAnimatedTexture::SetFrame(int index)
{
    EnsureLoaded();
    // An index out of range leaves the current frame as it was: with 4 frames, -1 to 3 are taken.
    // The load above must come first, since the count is read from the record.
    if (index >= -1 && index < m_record->GetFrameCount())
        m_currentFrame.store(index, std::memory_order_relaxed);
}

const TAnimationFrame* TAnimatedTexture::GetFrame(int index) const
{
    const_cast<TAnimatedTexture*>(this)->EnsureLoaded();
    if (index < 0 || index >= m_record->GetFrameCount())
        return nullptr;
    // Points into the record's frame list, so it must not be kept across anything that changes
    // that list.
    return &m_record->frames[size_t(index)];
}

TRect TAnimatedTexture::GetFrameRect(int index) const
{
    const TAnimationFrame* frame = GetFrame(index);
    if (!frame)
        return TRect();
    return TRect(frame->x, frame->y, frame->x + frame->width, frame->y + frame->height);
}

TPoint TAnimatedTexture::GetFrameRegistration(int index) const
{
    const TAnimationFrame* frame = GetFrame(index);
    return frame ? TPoint(frame->registrationX, frame->registrationY) : TPoint();
}

// Checks against the frame textures, not the frames: with "proxyload" there can be frames but no
// textures yet. It does not load, and an entry may itself be null.
std::shared_ptr<TTexture> TAnimatedTexture::FrameTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_record->frameTextures.size())
        return nullptr;
    return m_record->frameTextures[size_t(index)];
}

std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture()
{
    EnsureLoaded();
    return FrameTexture(GetCurrentFrame());
}

void TAnimatedTexture::BindFrameTexturesByName()
{
    EnsureLoaded();
    BindFramesNow();
}

// Load calls this directly, as it is itself the load that EnsureLoaded would ask for. With the
// base "hero" and three frames it looks for "hero[0]", "hero[1]" and "hero[2]". A name not found
// still takes its place in the list, which keeps texture i paired with frame i.
void TAnimatedTexture::BindFramesNow()
{
    const str base = GetAssetBaseName(m_record->name);
    std::vector<std::shared_ptr<TTexture>> textures;
    textures.reserve(m_record->frames.size());
    for (int i = 0; i < m_record->GetFrameCount(); ++i)
        textures.push_back(TTexture::FindLoaded(Format("%s[%d]", base, i)));
    m_record->frameTextures.swap(textures);
}

std::shared_ptr<TTexture> TAnimatedTexture::GetSourceTexture() const
{
    return m_record->sheet;
}

// Afterwards HasAlpha answers from the flag saved by LoadSheet, and locking, clearing and saving
// fall to the current frame's texture.
void TAnimatedTexture::DropSourceTexture()
{
    m_record->sheet.reset();
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::GetTimeline(const str& name) const
{
    const auto it = m_record->timelines.find(name);
    return it == m_record->timelines.end() ? nullptr : it->second;
}

void TAnimatedTexture::ReleaseDeviceData()
{
    if (m_record->sheet)
        m_record->sheet->ReleaseDeviceData();
}

void TAnimatedTexture::RestoreDeviceData()
{
    if (m_record->sheet)
        m_record->sheet->RestoreDeviceData();
}

// For "hero?norotate" this tries "hero", then "hero.xml", then "hero.anm" where the old form is
// read. A file that exists but has neither extension in its name fails the load.
bool TAnimatedTexture::ReadAnimationFile()
{
    const std::string options = OptionText(m_record->name);
    str file(BaseText(m_record->name).c_str());
    if (!FileExists(file)) {
        const str base = file;
        file = base + ".xml";
        if (!FileExists(file)) {
            if (!ReadsOldAnimationScript())
                return false;
            file = base + ".anm";
            if (!FileExists(file))
                return false;
        }
    }

    // The lower-cased copy serves only to recognise the extension; the file is opened under its
    // own spelling.
    std::string lower = file.c_str();
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::weak_ptr<TAsset> owner = weak_from_this();
    bool read = false;
    if (lower.find(".xml") != std::string::npos)
        read = ReadXmlAnimation(file, *m_record, owner);
    else if (ReadsOldAnimationScript() && lower.find(".anm") != std::string::npos)
        read = ReadAnmAnimation(file, *m_record, owner);
    if (!read)
        return false;

    // The separator stays in the directory, so an image name can be appended directly:
    // "art/hero.xml" gives "art/", and "hero.xml" gives an empty directory.
    const std::string base = BaseText(m_record->name);
    const size_t separator = base.find_last_of("/\\");
    m_record->directory = separator == std::string::npos ? str() : str(base.substr(0, separator + 1).c_str());
    return true;
}

bool TAnimatedTexture::LoadSheet()
{
    TAnimationRecord& record = *m_record;
    record.sheet.reset();
    TAssetManager* manager = GetAssetManager();
    // Frames that an atlas made for an animation of this name.
    if (manager && manager->FindAsset(record.name + "[0]"))
        return true;

    // Load has appended the animation's options to the image name. "sheet.png?norotate" is split
    // into "sheet.png" and ",norotate", and the sheet is requested as "sheet.png?noqueue,norotate"
    // so that there is a single '?'.
    std::string image = record.imageName.c_str();
    std::string extra;
    const size_t mark = image.find('?');
    if (mark != std::string::npos) {
        extra = "," + image.substr(mark + 1);
        image.resize(mark);
    }
    const str directory = record.directory;
    std::shared_ptr<TTexture> sheet;
    if (record.maskName.IsNotEmpty()) {
        const str options(("?alpha,noqueue" + extra).c_str());
        sheet = LoadSurfaceTextureWithMask(directory + image.c_str() + options, directory + record.maskName,
                                           false);
        if (!sheet)
            sheet = LoadSurfaceTextureWithMask(str(image.c_str()) + options, record.maskName, false);
    } else {
        const str options(("?noqueue" + extra).c_str());
        // The image is looked for beside the animation file first, then under its name as written.
        sheet = LoadSurfaceTexture(directory + image.c_str() + options, false);
        if (!sheet)
            sheet = LoadSurfaceTexture(str(image.c_str()) + options, false);
    }
    if (!sheet || !LoadSheetHere(sheet))
        return false;
    // The flag is read before the move empties the local pointer. The record receives the sheet
    // only on success, so a failed load leaves it empty.
    record.sheetHasAlpha = sheet->HasAlpha();
    record.sheet = std::move(sheet);
    return true;
}

bool TAnimatedTexture::Load()
{
    TAnimationRecord& record = *m_record;
    // Names already in the record, such as one from "image=", are saved here and win over those
    // the file gives.
    const str image = record.imageName;
    const str mask = record.maskName;
    record.frameTextures.clear();
    if (!ReadAnimationFile())
        return false;
    if (image.IsNotEmpty())
        record.imageName = image;
    if (mask.IsNotEmpty())
        record.maskName = mask;
    const std::string options = OptionText(record.name);
    // The "image=" option is kept: a second load reads the same sheet.
    const str fileImage = record.imageName;
    // The options are attached only for the LoadSheet call. The plain name is put back even when
    // that fails; otherwise a second load would append them twice, as in
    // "sheet.png?norotate?norotate".
    record.imageName = fileImage + options.c_str();
    const bool loaded = LoadSheet();
    record.imageName = image.IsNotEmpty() ? image : fileImage;
    if (!loaded)
        return false;

    if (HasOption(record.name, "proxyload"))
        return true;
    if (!record.sheet) {
        // An atlas has made the frames already.
        BindFramesNow();
        return true;
    }
    const str base = GetAssetBaseName(record.name);
    record.frameTextures.reserve(record.frames.size());
    // Proxy i must sit at index i, because Draw uses one index for both lists. A frame at (32, 0)
    // sized 16 by 24 covers the rectangle (32, 0, 48, 24).
    for (size_t i = 0; i < record.frames.size(); ++i) {
        const TAnimationFrame& frame = record.frames[i];
        record.frameTextures.push_back(TProxyTexture::Create(
            Format("%s[%d]", base, int(i)),
            TRect(frame.x, frame.y, frame.x + frame.width, frame.y + frame.height), record.sheet, false));
    }
    return true;
}

bool TAnimatedTexture::Draw(const TDrawParams& params)
{
    // With no frame selected, drawing returns before it could cause a load.
    if (GetCurrentFrame() == -1)
        return false;
    EnsureLoaded();
    // The index is read once after loading and used for both the check and the lookups, so a
    // SetFrame from another thread cannot slip in between.
    const int index = GetCurrentFrame();
    if (index < 0 || index >= m_record->GetFrameCount())
        return false;
    const std::shared_ptr<TTexture> texture = FrameTexture(index);
    if (!texture)
        return false;
    const TAnimationFrame& frame = m_record->frames[size_t(index)];

    TDrawParams copy = params;
    // The registration point becomes the origin only when the caller set none.
    if (!(copy.flags & TDrawParams::kUseOrigin)) {
        copy.flags |= TDrawParams::kUseOrigin;
        copy.origin = TVec2(float(frame.registrationX), float(frame.registrationY));
    }
    if (frame.HasTransform()) {
        const float* m = frame.transform;
        // The six numbers fill an affine matrix, m[4] and m[5] being its offset. The frame's
        // matrix is the left factor, and swapping the factors would change the result.
        const TMat3 frameMatrix(m[0], m[1], 0.0f, m[2], m[3], 0.0f, m[4], m[5], 1.0f);
        copy.transform = frameMatrix * copy.transform;
    }
    // The alphas multiply: 0.5 from the caller and 0.5 from the frame draw at 0.25.
    copy.alpha *= frame.alpha;
    return texture->Draw(copy);
}

void TAnimatedTexture::CopyTo(int x, int y, const TRect* sourceRect, std::shared_ptr<TTexture> target)
{
    if (std::shared_ptr<TTexture> texture = GetCurrentFrameTexture())
        texture->CopyTo(x, y, sourceRect, std::move(target));
}

// The sheet comes first, so Lock, Clear and Save work on the whole sheet with all its frames, not
// on the current frame alone. Nothing is loaded here.
std::shared_ptr<TTexture> TAnimatedTexture::PixelTexture()
{
    if (m_record->sheet)
        return m_record->sheet;
    return FrameTexture(GetCurrentFrame());
}

bool TAnimatedTexture::Lock(void** bits, int* pitch, int mode)
{
    std::shared_ptr<TTexture> texture = PixelTexture();
    if (!texture || !texture->Lock(bits, pitch, mode))
        return false;
    // The locked texture is remembered because the frame or the sheet may change before Unlock,
    // which has to reach the same texture.
    m_locked = std::move(texture);
    return true;
}

void TAnimatedTexture::Unlock()
{
    // Moving out empties the member, so a second Unlock does nothing.
    if (std::shared_ptr<TTexture> texture = std::move(m_locked))
        texture->Unlock();
}

int TAnimatedTexture::GetWidth() const
{
    const TAnimationFrame* frame = GetFrame(GetCurrentFrame());
    return frame ? frame->width : 0;
}

int TAnimatedTexture::GetHeight() const
{
    const TAnimationFrame* frame = GetFrame(GetCurrentFrame());
    return frame ? frame->height : 0;
}

str TAnimatedTexture::GetName() const
{
    return m_record->name;
}

bool TAnimatedTexture::IsSlow() const
{
    if (const std::shared_ptr<TTexture> texture = FrameTexture(GetCurrentFrame()))
        return texture->IsSlow();
    return m_record->sheet && m_record->sheet->IsSlow();
}

bool TAnimatedTexture::IsRenderTarget() const
{
    return m_record->sheet && m_record->sheet->IsRenderTarget();
}

bool TAnimatedTexture::HasAlpha()
{
    return m_record->sheet ? m_record->sheet->HasAlpha() : m_record->sheetHasAlpha;
}

void TAnimatedTexture::Clear()
{
    if (std::shared_ptr<TTexture> texture = PixelTexture())
        texture->Clear();
}

bool TAnimatedTexture::Save(const str& path, float quality)
{
    std::shared_ptr<TTexture> texture = PixelTexture();
    return texture && texture->Save(path, quality);
}

bool TAnimatedTexture::IsRotated() const
{
    const std::shared_ptr<TTexture> texture = FrameTexture(GetCurrentFrame());
    return texture && texture->IsRotated();
}

bool TAnimatedTexture::IsNoRotate() const
{
    return m_record->noRotate;
}

bool TAnimatedTexture::GetUVTransform(float[4], bool*) const
{
    return false;
}

// The raw pointer owns nothing: it stays valid only while something, such as the frame list, holds
// the texture. It is null when the current frame has no texture.
TTexture* TAnimatedTexture::GetBindable()
{
    return FrameTexture(GetCurrentFrame()).get();
}

// Creation.

str ResolveAnimationFileName(const str& name)
{
    std::string base = BaseText(name);
    for (char& c : base)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string options = OptionText(name);
    const std::string xml = EndsWith(base, ".xml") ? base : base + ".xml";
    if (FileExists(xml.c_str()))
        return str((xml + options).c_str());
    // The older binary form, where it is read at all.
    if (ReadsOldAnimationScript()) {
        const std::string anm = EndsWith(base, ".anm") ? base : base + ".anm";
        if (FileExists(anm.c_str()))
            return str((anm + options).c_str());
    }
    return str();
}

std::shared_ptr<TAnimatedTexture> CreateAnimatedTexture(const str& name, bool wait)
{
    auto texture = std::make_shared<TAnimatedTexture>(name);
    if (TAssetManager* manager = GetAssetManager())
        manager->RegisterAsset(name, texture, true);
    // The options go into the record before the load is queued, since Load reads the image name
    // from there.
    if (HasOption(name, "norotate"))
        texture->m_record->noRotate = true;
    const std::string image = OptionValue(name, "image=");
    if (!image.empty())
        texture->m_record->imageName = image.c_str();
    // A "proxyload" texture is not queued; the first call that needs its frames loads it through
    // EnsureLoaded.
    if (!HasOption(name, "proxyload"))
        texture->QueueLoad(wait);
    return texture;
}

std::shared_ptr<TAnimatedTexture> AsAnimatedTexture(const std::shared_ptr<TTexture>& texture)
{
    if (!texture || !texture->IsKindOf(TAnimatedTexture::GetClassId()))
        return nullptr;
    return std::static_pointer_cast<TAnimatedTexture>(texture);
}

// The file check comes before the cache, so a cached animation is returned only while its file can
// be found. A cached asset of another class is passed over and a new texture is made.
std::shared_ptr<TAnimatedTexture> GetAnimatedTexture(const str& name, bool wait)
{
    if (ResolveAnimationFileName(name).IsEmpty())
        return nullptr;
    if (TAssetManager* manager = GetAssetManager()) {
        std::shared_ptr<TAsset> cached = manager->FindAsset(name);
        if (cached && cached->IsKindOf(TAnimatedTexture::GetClassId()))
            return std::static_pointer_cast<TAnimatedTexture>(cached);
    }
    if (HasOption(name, "mask=")) {
        const std::string mask = OptionValue(name, "mask=");
        if (ResolveImageFileName(mask.c_str()).IsEmpty())
            return nullptr;
    }
    std::shared_ptr<TAnimatedTexture> texture = CreateAnimatedTexture(name, wait);
    // This also loads a "proxyload" texture, which CreateAnimatedTexture leaves unqueued.
    if (wait)
        texture->EnsureLoaded();
    return texture;
}

// More than a lookup: a name not yet cached gets a new texture, which is loaded later unless
// something asks for its frames sooner.
std::shared_ptr<TAnimatedTexture> FindAnimatedTexture(const str& name)
{
    return GetAnimatedTexture(name, false);
}

void InstallAnimatedTextureFactory(TAssetManager& manager)
{
    manager.SetFactory(TAssetKind::kAnimatedTexture, [](const str& ownName) -> std::shared_ptr<TAsset> {
        return GetAnimatedTexture(ownName, false);
    });
}

} // namespace QL50
