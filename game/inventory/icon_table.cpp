/*
 * Reads the icon definitions from a Lua script into a singleton and makes the pictures of
 * inventory items from them. Create loads the list through the game script; a lookup by name then
 * gives the standard or large kind, and CreateIcon turns that kind into a picture. Kinds 0 and 1
 * open an image file, while 2 and 3 draw the item's plain icon into a frame assembled from the
 * auxiliary sets, on a texture of its own. CreateIcon is static and works without the singleton,
 * but the definition lookups need an instance, so Create has to run before them.
 */
#include "game/inventory/icon_table.h"

#include "game/surfaces/image.h"
#include "game/surfaces/surface_texture_list.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/persistent_assets.h"

#include "core/platform/format.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kScript = "icons/icons.lua";
constexpr const char* kTableName = "icon_script";
constexpr const char* kAuxiliary = "auxilary";

IconTable* g_table = nullptr;

// A plain case-sensitive substring test, used to sort the auxiliary sets by words in their names.
bool Contains(const str& text, const char* part)
{
    return std::strstr(text.c_str(), part) != nullptr;
}

// The picture of the set's first item; content without one cannot be laid
// out, so it is fatal.
Image& FirstImage(const VisualItemSet& set)
{
    // The count is tested before item 0 is asked for, so an empty set ends in the same fatal error
    // as a set whose first item has no image.
    VisualItem* item = set.GetSlotCount() > 0 ? set.GetItem(0) : nullptr;
    if (item == nullptr || item->GetImage() == nullptr)
        FatalError(
            Format("The set %s of the persistent items '%s' has no picture", set.GetName(), str(kAuxiliary)));
    return *item->GetImage();
}

// A missing key reads as 0, the plain image. The conversion cuts the fraction, so 1.9 becomes 1;
// NaN and infinity become 0 because casting them to an integer is undefined.
int32_t ReadKind(TLuaTable& definition, const char* key)
{
    const double value = definition.GetNumber(key, 0.0);
    return std::isfinite(value) ? int32_t(value) : 0;
}

} // namespace

void IconTable::Create()
{
    Destroy();
    auto* table = new IconTable();
    // Set before Load runs, so a table whose loading fails half-way still belongs to g_table and
    // Destroy can delete it.
    g_table = table;
    table->Load();
}

void IconTable::Destroy()
{
    delete g_table;
    g_table = nullptr;
}

IconTable* IconTable::GetInstance()
{
    return g_table;
}

void IconTable::Load()
{
    TScript* script = GetGameScript();
    std::unique_ptr<TLuaTable> table;
    if (script != nullptr) {
        // A script that fails leaves no table behind, not an earlier run's.
        script->DoLuaString(Format("%s = nil", str(kTableName)));
        // The global takes whatever the script returns, so the script has to end by returning its
        // list.
        script->DoLuaString(Format("%s = dofile('%s')", str(kTableName), str(kScript)));
        table = script->GetGlobalTable(kTableName);
    }
    if (!table)
        FatalError(Format("Can not load the icon table from %s", str(kScript)));

    const unsigned count = table->GetLength();
    // Lua lists start at 1, so the last index is count itself.
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = table->GetTableAt(double(i));
        // A null entry and a missing name both give an empty name and are fatal, so entry can be
        // dereferenced below.
        const str name = entry ? entry->GetString("name", str()) : str();
        if (name.IsEmpty())
            FatalError("Icon name can not be emtpy!");
        IconDefinition definition;
        definition.name = name;
        definition.standardKind = ReadKind(*entry, "standard");
        definition.largeKind = ReadKind(*entry, "large");
        // A later entry of the same name replaces the earlier one whole, not key by key: standard
        // = 1 followed by an entry with just large = 1 leaves the kinds 0 and 1.
        m_definitions[name] = definition;
    }
}

IconDefinition IconTable::GetDefinition(const str& name) const
{
    const auto found = m_definitions.find(name);
    if (found != m_definitions.end())
        return found->second;
    IconDefinition unlisted;
    unlisted.name = name;
    return unlisted;
}

std::unique_ptr<Image> IconTable::CreateStandardIcon(const str& name) const
{
    return CreateIcon(name, GetDefinition(name).standardKind);
}

std::unique_ptr<Image> IconTable::CreateLargeIcon(const str& name) const
{
    return CreateIcon(name, GetDefinition(name).largeKind);
}

// The composite kinds come back here with kImage to fetch the picture they frame, so the recursion
// is one level deep.
std::unique_ptr<Image> IconTable::CreateIcon(const str& name, int32_t kind)
{
    switch (kind) {
    case kImage:
        return std::make_unique<Image>(Format("icons/images/icons_pr_%s.png", name), str());
    case kLargeImage:
        return std::make_unique<Image>(Format("icons/images/icons_pr_%slarge.png", name), str());
    case kBag:
        return BuildCompositeIcon(name, "bag");
    case kPolaroid:
        return BuildCompositeIcon(name, "polaroid");
    default:
        FatalError(Format("Unknown definition type at icon %s", name));
    }
}

// Collects the sets whose names contain frameWord, sizes the canvas by the one with "area" in its
// name and draws the others in the manager's order, so a later set covers an earlier one.
std::unique_ptr<Image> IconTable::BuildCompositeIcon(const str& name, const str& frameWord)
{
    std::unique_ptr<Image> item = CreateIcon(name, kImage);
    VisualItemManager* auxiliary = GetAuxiliaryManager();
    if (auxiliary == nullptr)
        FatalError(
            Format("There are no persistent items '%s' to frame the icon of %s", str(kAuxiliary), name));

    std::vector<VisualItemSet*> parts;
    for (const auto& named : auxiliary->GetSets())
        if (Contains(named.first, frameWord.c_str()))
            parts.push_back(named.second);
    VisualItemSet* area = nullptr;
    for (VisualItemSet* part : parts)
        if (Contains(part->GetName(), "area")) {
            area = part;
            break;
        }
    if (area == nullptr)
        FatalError("Can not locate area asset");

    const Image& areaImage = FirstImage(*area);
    const TVec2 size = areaImage.GetSize();
    // Position plus offset is a picture's centre, and half the size less is its top-left corner. A
    // 64 by 32 area at (200, 100) with the offset (32, 16) gives the origin (200, 100).
    const TVec2 origin(areaImage.GetPosition().x + areaImage.GetOffset().x - size.x / 2.0f,
                       areaImage.GetPosition().y + areaImage.GetOffset().y - size.y / 2.0f);
    // Every part is checked before anything is drawn, so bad content never
    // leaves a render target open behind the fatal path.
    for (VisualItemSet* part : parts)
        FirstImage(*part);

    std::shared_ptr<TTexture> canvas = TTexture::Create(int(size.x), int(size.y), true, 1);
    TRenderer* renderer = TRenderer::GetInstance();
    // The comma clears the canvas before it becomes the render target, and the tests stop at the
    // first failure, so a null canvas is not touched.
    if (!canvas || renderer == nullptr || !(canvas->Clear(), renderer->BeginRenderTarget(canvas))) {
        LogWarning("ICONS", Format("The %s picture of %s could not be drawn; it shows the plain icon",
                                   frameWord, name));
        return item;
    }
    if (renderer->Begin2d()) {
        for (VisualItemSet* part : parts) {
            // Leaves out every part with "area" in its name, not just the chosen one, so a name
            // with both "area" and "holder" draws nothing.
            if (Contains(part->GetName(), "area"))
                continue;
            Image& image = FirstImage(*part);
            // Moves the centre into canvas coordinates: a 4 by 4 part at (208, 110), with its
            // centre at (210, 112), lands at (10, 12) for the origin (200, 100).
            const TVec2 at(image.GetPosition().x + image.GetOffset().x - origin.x,
                           image.GetPosition().y + image.GetOffset().y - origin.y);
            // A holder just marks a place: the item is drawn there instead of the holder's own
            // picture, once for each holder.
            Image& drawn = Contains(part->GetName(), "holder") ? *item : image;
            drawn.DrawAt(TVec2(1.0f, 1.0f), at, 1.0f, 0.0f, 0);
        }
        renderer->End2d();
    }
    // Pairs with BeginRenderTarget, so it also runs when Begin2d failed; the picture is then the
    // cleared canvas.
    renderer->EndRenderTarget();
    return std::make_unique<Image>(canvas);
}

VisualItemManager* GetAuxiliaryManager()
{
    PersistentAssets* assets = GetPersistentAssets();
    VisualItemManager* manager = assets != nullptr ? assets->Find(kAuxiliary) : nullptr;
    // No surface draws these items, so no surface loads their pictures: they
    // are loaded by the first who asks (loaded ones are skipped).
    if (manager != nullptr)
        manager->GetTextures().LoadAllNow();
    return manager;
}

} // namespace zandor_interactive
