#pragma once

#include "game/surfaces/surface_texture_list.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace QL50 {
class TClock;
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class EffectList;
class KeyedAnimation;
class VisualItem;

// The graphics of one surface or dialogue content: its items in draw order
// (first drawn first, at the bottom), its sets by name, the textures its
// tables declare and the key-framed animations running on its sets. The
// owner updates it once a frame, then draws it; game code finds sets by name,
// hit-tests, reorders, clones and deletes them through it.
//
// The manager owns the items of its draw list and the sets of its map.
class VisualItemManager
{
public:
    using SetMap = std::map<QL50::str, VisualItemSet*>;

    // Keeps the clock that is current now for its particles.
    VisualItemManager();
    VisualItemManager(const VisualItemManager&) = delete;
    VisualItemManager& operator=(const VisualItemManager&) = delete;
    virtual ~VisualItemManager();

    SurfaceTextureList& GetTextures() { return m_textures; }

    // An item table: its "Textures" (each file is the images path followed
    // by the entry's name), then its "Items" in draw order. A layers override
    // of 0 or more replaces the layers of every set an entry touches; start
    // disabled disables those sets. Bad content is fatal.
    void LoadItems(QL50::TLuaTable& table, const QL50::str& imagesPath, int32_t layersOverride,
                   bool startDisabled);
    // One entry of "Items"; the first item it made.
    VisualItem* LoadItemEntry(QL50::TLuaTable& entry, int32_t layersOverride, bool startDisabled);
    // An animation table: one keyed animation per entry, given to the sets
    // it names, each keeping its state with the game when asked, its keys'
    // effects going to the list (none when null). Bad content is fatal.
    void LoadAnimations(QL50::TLuaTable& table, bool keepState, EffectList* effects);

    // On top of the draw list, and into the set of its name (made when
    // missing) unless the name is empty.
    void AddItem(VisualItem* item);

    // The set's items go just beneath the first item of the other set, or
    // on top without one; the set is mapped under its name and its
    // animations start running here.
    VisualItemSet* AddSet(VisualItemSet* set, VisualItemSet* other);
    void AddSets(const SetMap& sets, bool add);
    // Exact name; a missing set is null when allowed, else fatal.
    VisualItemSet* GetSet(const QL50::str& name, bool allowMissing) const;
    // The one set whose name contains the text; none or several are null
    // when allowed, else fatal.
    VisualItemSet* GetSetContaining(const QL50::str& text, bool allowMissing) const;
    void FindSetsContaining(VisualItemSetList& out, const QL50::str& text) const;
    // Ignoring case, unlike the other searches.
    void FindSetsWithPrefix(VisualItemSetList& out, const QL50::str& prefix) const;
    VisualItemSet* FindSetOfItem(const VisualItem* item) const;
    VisualItemSet* GetSetAt(const QL50::TPoint& point, uint8_t flags) const;
    // A copy of the set named name + suffix, beside its source or on top;
    // null when the source is missing, fatal when the copy's name is taken.
    VisualItemSet* CloneSet(const QL50::str& name, const QL50::str& suffix, bool besideSource);
    // Out of the map and the draw list, deleting nothing.
    void RemoveSet(VisualItemSet* set);
    // Removes the set, deletes its items, stops its animations, deletes it.
    void DeleteSet(VisualItemSet* set);
    void DisableRegionSets();
    void FadeAllSets(bool fadeIn, uint32_t steps);
    // Lays the text of the first set's slot 0 out in the picture of the
    // second set's slot 0.
    void AdjustTextPosition(const QL50::str& textSet, const QL50::str& regionSet);
    void AdjustTextPositionWithOffset(const QL50::str& textSet, const QL50::str& regionSet,
                                      const QL50::TVec2& offset);

    // The topmost item hit at the point; a picture over the point hides
    // everything beneath it.
    VisualItem* GetItemAt(const QL50::TPoint& point, uint8_t flags);
    void RemoveItem(VisualItem* item);
    // Just beneath the other item, or on top (or at the bottom) without one.
    void ReorderItem(VisualItem* item, VisualItem* other, bool onTop);
    uint32_t GetDrawIndex(const VisualItem* item) const;
    void MoveItems(const QL50::TVec2& delta);
    void ResetPositions();
    // The union of the items' pictures; (0, 0, 0, 0) when none has one.
    QL50::TRect GetImageBounds() const;
    // The union of the items' pictures and text boxes; (0, 0, 0, 0) when no
    // item has either.
    QL50::TRect GetBounds() const;

    // Sets first (so they show what their animations reached last frame),
    // then the animations, then the particles; true when anything changed.
    bool Update();
    // Nothing until every texture has loaded.
    void Draw();
    void OnAnimationStarted(std::shared_ptr<KeyedAnimation> animation);
    void SetAnimationClock(int clockId);
    void DropFinishedAnimations();

    const std::list<VisualItem*>& GetDrawList() const { return m_drawList; }
    const SetMap& GetSets() const { return m_sets; }
    const std::list<std::shared_ptr<KeyedAnimation>>& GetRunningAnimations() const { return m_running; }

private:
    void ListenTo(VisualItemSet& set);
    void StepAnimations();
    bool CoversForSearch(VisualItem& item, const QL50::TPoint& point);
    void DeleteAll();

    SurfaceTextureList m_textures;
    std::list<VisualItem*> m_drawList;
    SetMap m_sets;
    std::list<std::shared_ptr<KeyedAnimation>> m_running;
    std::shared_ptr<QL50::TClock> m_clock;
    uint32_t m_lastReading = 0;
};

// Hands the animation to every set of the list, in order.
void AddAnimationToSets(const VisualItemSetList& sets, int kind,
                        const std::shared_ptr<KeyedAnimation>& animation);

// LoadAnimations of the subtable under the key followed by "_animations",
// beside the item table of that key; nothing when it holds no table.
void LoadVisualItemAnimations(VisualItemManager& manager, QL50::TLuaTable& table, const QL50::str& key,
                              bool keepState, EffectList* effects);

// LoadItems of the subtable under the key; nothing when the key holds no
// table.
void LoadVisualItemsFromTable(VisualItemManager& manager, QL50::TLuaTable& table, const QL50::str& key,
                              const QL50::str& imagesPath, int32_t layersOverride, bool startDisabled);

} // namespace zandor_interactive
