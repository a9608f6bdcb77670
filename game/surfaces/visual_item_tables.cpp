// Reading item tables: one visual item per entry, or copies of a shared set,
// gathered into the manager's draw list and its sets.
#include "game/surfaces/image.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/fatal_error.h"
#include "game/core/persistent_assets.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/platform/settings.h"
#include "core/script/lua_table.h"
#include "core/text/lua_particle_system.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

// A particle system starts this far into its animation, so that a surface
// never shows its particles still gathering.
constexpr int kParticleWarmUpSteps = 200;
constexpr unsigned kParticleWarmUpStepMs = 10;

// Compares the last ten bytes with the suffix, so the mark counts only at the end of a name. For
// "room_ef_swatch" the offset is 14 - 10 = 4 and the tails match. The nine bytes of "ef_swatch"
// give -1, and the check for a negative offset keeps the pointer from starting before the string.
bool IsTestMarkName(const str& name)
{
    static const str kSuffix("_ef_swatch");
    const int at = name.ByteLength() - kSuffix.ByteLength();
    return at >= 0 && std::strcmp(name.c_str() + at, kSuffix.c_str()) == 0;
}

// Item tables may hold fractions where the game wants whole numbers. They are cut toward zero, so
// 1.9 gives 1 and -3.7 gives -3, and the default is converted in the same way.
int32_t TruncatedInteger(TLuaTable& table, const char* key, double defaultValue)
{
    return table.GetInteger(key, int32_t(defaultValue));
}

} // namespace

// Delegates to the named constructor first, so every field without a key below already has that
// constructor's value. Since the delegated constructor has then finished, an exception thrown from
// this body still runs the destructor, which a fatal error in a test run relies on.
VisualItem::VisualItem(TLuaTable& entry, SurfaceTextureList& textures) : VisualItem(str())
{
    m_name = entry.GetString("name", str());
    m_index = TruncatedInteger(entry, "index", -1.0);
    m_enabled = entry.GetBool("enabled", true);
    m_visible = entry.GetBool("visible", true);
    m_selectable = entry.GetBool("selectable", false);
    m_layers = uint32_t(TruncatedInteger(entry, "visibility_layers", 1.0));
    // Only pictures ("_pr_" in the name) hide what lies beneath them from
    // the hit search; everything else lets hits through.
    m_hitPassThrough = m_name.Find("_pr_") < 0;

    // Shared by the two optional reads below. Its content counts only when the read just made has
    // returned true, so an absent key leaves the item's own rectangle alone.
    TRect rect;
    if (ReadOptionalRect(entry, "clipping_rectangle", TRect(0, 0, 0, 0), rect)) {
        SetClippingRectangle(rect);
        m_clippingEnabled = true;
    }
    if (ReadOptionalRect(entry, "hit_test_region", TRect(0, 0, 0, 0), rect))
        m_hitBase = rect;

    // The pictures look their textures up by name in the given list, so the list has to hold them
    // before the item is made. A name it lacks is a fatal error.
    if (std::unique_ptr<TLuaTable> image = entry.GetTable("under_image"))
        m_underImage = std::make_unique<Image>(*image, textures);
    if (std::unique_ptr<TLuaTable> image = entry.GetTable("image"))
        m_image = std::make_unique<Image>(*image, textures);
    if (std::unique_ptr<TLuaTable> image = entry.GetTable("over_image"))
        m_overImage = std::make_unique<Image>(*image, textures);

    // The reader makes the game's own text graphic only once the surfaces
    // library has installed it.
    InstallGameSurfaceReaders();
    TRect box;
    // The graphic stays in the unique_ptr until its type is known, so a graphic of the wrong type
    // is still freed here.
    std::unique_ptr<TTextGraphic> text = CreateTextGraphicFromSubtable(entry, "text", box);
    if (text) {
        auto* styled = dynamic_cast<ZdTextGraphic*>(text.get());
        if (styled == nullptr) {
            FatalError("Text graphic of visual item is not the game's own");
        } else {
            // Gives up ownership before the item takes the pointer, so there is never more than
            // one owner.
            text.release();
            SetTextGraphic(styled, box);
            // The reader draws shadowed; an item's text is plain unless its
            // entry asks otherwise.
            styled->SetStyle(TruncatedInteger(entry, "text_style", 0.0));
            // From here on the graphic's current values serve as defaults, so a key missing from
            // the entry leaves that value as it was.
            styled->SetShadowColor(entry.GetColor("text_shadow_color", styled->GetShadowColor()));
            styled->SetEngravedFirstColor(
                entry.GetColor("text_engraved_first_color", styled->GetEngravedFirstColor()));
            styled->SetEngravedSecondColor(
                entry.GetColor("text_engraved_second_color", styled->GetEngravedSecondColor()));
            styled->SetEngravedSpread(
                float(entry.GetNumber("text_engraved_spread", double(styled->GetEngravedSpread()))));
        }
    }

    const str particles = entry.GetString("particles", str());
    if (!particles.IsEmpty()) {
        // The local pointer owns the system through loading and warm-up, and the item receives it
        // only when it is ready to draw.
        auto system = std::make_unique<TLuaParticleSystem>(nullptr);
        if (!system->Load(particles))
            FatalError(Format("Initialization of particle system from file '%s' failed", particles));
        // Runs 200 steps of 10 ms, which is 2 seconds of animation, in small steps as a running
        // game would rather than in one jump.
        for (int step = 0; step < kParticleWarmUpSteps; ++step)
            system->Update(kParticleWarmUpStepMs);
        SetParticleSystem(system.release(), TVec3(float(entry.GetNumber("particles_x", 0.0)),
                                                  float(entry.GetNumber("particles_y", 0.0)), 0.0f));
    }
}

// Loads the entries in table order, and each one lands in the draw list before the next is read.
// That is why insert_after can name an earlier entry but not a later one. On a malformed entry
// loading stops, and the entries before it stay in the manager.
void VisualItemManager::LoadItems(TLuaTable& table, const str& imagesPath, int32_t layersOverride,
                                  bool startDisabled)
{
    // Textures first, so that any entry may name any texture of the table.
    if (std::unique_ptr<TLuaTable> textures = table.GetTable("Textures"))
        m_textures.Load(*textures, imagesPath);
    std::unique_ptr<TLuaTable> items = table.GetTable("Items");
    if (!items)
        return;
    const unsigned count = items->GetLength();
    // Lua arrays count from 1, so the last index is count itself.
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = items->GetTableAt(double(i));
        if (!entry) {
            FatalError("Malformed entry within item table");
            return;
        }
        // A screen's ID swatch ("_ef_swatch" ends its name) tells the tests
        // which screen is up: only a run started for tests loads it, so a
        // player never sees one.
        if (IsTestMarkName(entry->GetString("name", str())) && GetSetting("testmarks") != "1")
            continue;
        LoadItemEntry(*entry, layersOverride, startDisabled);
    }
}

// Makes the items first, then masks them, then puts them into the draw list and at last into their
// set. Every failure is found before the draw list changes, so a failed entry leaves list and sets
// as they were. With a reference, the entry's own picture, flag, index and text keys are not read;
// name, mask and insert_after still are.
VisualItem* VisualItemManager::LoadItemEntry(TLuaTable& entry, int32_t layersOverride, bool startDisabled)
{
    const str name = entry.GetString("name", str());

    std::vector<VisualItem*> made;
    if (std::unique_ptr<TLuaTable> reference = entry.GetTable("reference")) {
        const str managerName = reference->GetString("manager", str());
        const str setName = reference->GetString("set", str());
        PersistentAssets* assets = GetPersistentAssets();
        // Without any persistent assets the lookup ends in the same message as an unknown name.
        VisualItemManager* shared = assets != nullptr ? assets->Find(managerName) : nullptr;
        if (shared == nullptr) {
            FatalError(Format("Can not find item manager '%s'", managerName));
            return nullptr;
        }
        VisualItemSet* source = shared->GetSet(setName, false);
        // GetSet has already raised the fatal error for an unknown set, so no second message is
        // needed.
        if (source == nullptr)
            return nullptr;
        const TVec2 place(float(reference->GetNumber("x", 0.0)), float(reference->GetNumber("y", 0.0)));
        // A set loaded with gaps between its indices has empty slots; they
        // have nothing to copy.
        for (uint32_t slot = 0; slot < source->GetSlotCount(); ++slot) {
            VisualItem* original = source->GetItem(slot);
            if (original == nullptr)
                continue;
            // The copy keeps its original's index, so copies of slots 0 and 2 land in slots 0 and
            // 2 of the new set. The shared name is what gathers them there.
            auto* copy = new VisualItem(*original);
            copy->SetName(name);
            copy->SetPosition(place);
            made.push_back(copy);
        }
        // The code below takes made.front(), so the list must not be empty past this point.
        if (made.empty()) {
            FatalError(Format("Set '%s' has no items to copy", setName));
            return nullptr;
        }
    } else {
        made.push_back(new VisualItem(entry, m_textures));
    }

    // Builds a separate Image for each item, so no two copies hold the same mask pointer.
    if (std::unique_ptr<TLuaTable> mask = entry.GetTable("mask"))
        for (VisualItem* item : made)
            item->SetMask(new Image(*mask, m_textures));

    const str insertAfter = entry.GetString("insert_after", str());
    auto position = m_drawList.end();
    if (!insertAfter.IsEmpty()) {
        // Takes the lowest item of that name in the draw list, and the comparison keeps case.
        position = std::find_if(m_drawList.begin(), m_drawList.end(), [&insertAfter](const VisualItem* item) {
            return item->GetName() == insertAfter;
        });
        if (position == m_drawList.end()) {
            // The name is copied before the loop deletes the item it belongs to. Neither the draw
            // list nor a set holds these items yet, so they have to be deleted here.
            const str first = made.front()->GetName();
            for (VisualItem* item : made)
                delete item;
            FatalError(Format("Can not insert item %s after item %s", first, insertAfter));
            return nullptr;
        }
        // insert() puts items before the given position, so step past the item found.
        ++position;
    }
    m_drawList.insert(position, made.begin(), made.end());

    VisualItem* first = made.front();
    // An item without a name stays in the draw list alone, and neither layersOverride nor
    // startDisabled reaches it.
    if (!first->GetName().IsEmpty()) {
        // A reference into the map: a new name yields a null pointer, and the set made below is
        // stored through it.
        VisualItemSet*& set = m_sets[first->GetName()];
        if (set == nullptr)
            set = new VisualItemSet(first->GetName());
        ListenTo(*set);
        for (VisualItem* item : made)
            set->AddItem(item);
        // Covers the whole set, including items from earlier tables. A negative override leaves
        // each item the layers it has.
        if (layersOverride >= 0)
            for (uint32_t slot = 0; slot < set->GetSlotCount(); ++slot)
                if (VisualItem* item = set->GetItem(slot))
                    item->SetVisibilityLayers(uint32_t(layersOverride));
        if (startDisabled)
            set->SetEnabled(false);
    }
    return first;
}

// A key that is absent or holds something other than a table loads nothing and is no error.
void LoadVisualItemsFromTable(VisualItemManager& manager, TLuaTable& table, const str& key,
                              const str& imagesPath, int32_t layersOverride, bool startDisabled)
{
    if (std::unique_ptr<TLuaTable> items = table.GetTable(key))
        manager.LoadItems(*items, imagesPath, layersOverride, startDisabled);
}

} // namespace zandor_interactive
