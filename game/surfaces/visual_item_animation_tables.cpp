// Reading animation tables: one keyed animation per entry, on its own
// timeline or on another animation's, given to the sets it names.
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/animation/animation_table_loaders.h"
#include "game/animation/keyed_animation.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Where a rotation turns when its entry gives no pivot: far off screen, so
// that a forgotten pivot shows at once.
constexpr double kUnsetPivot = -10000.0;
constexpr double kDefaultFrameRate = 30.0;

// Only logs; whether the entry goes on or is skipped is decided by the caller's return value.
void WarnMissingSet(const str& name)
{
    LogWarning("VISUAL_ITEM", Format("Unable to find set '%s'", name));
}

// The sets the entry names; false when its single name finds no set, which
// skips the entry.
bool FindAssignees(VisualItemManager& manager, TLuaTable& entry, VisualItemSetList& out)
{
    // The name may be a table of names or a single string, and the two treat missing sets
    // differently. A table drops each name that finds no set and keeps the rest, so {'a',
    // 'nowhere', 'b'} gives a and b with one warning.
    if (std::unique_ptr<TLuaTable> names = entry.GetTable("name")) {
        const unsigned count = names->GetLength();
        for (unsigned j = 1; j <= count; ++j) {
            const str name = names->GetStringAt(double(j), str());
            if (VisualItemSet* set = manager.GetSet(name, true))
                out.push_back(set);
            else
                WarnMissingSet(name);
        }
        // True even when no name in the table found a set: the caller then still builds the
        // animation and warns that nothing runs it.
        return true;
    }
    const str name = entry.GetString("name", str());
    VisualItemSet* set = manager.GetSet(name, true);
    if (set == nullptr) {
        WarnMissingSet(name);
        return false;
    }
    out.push_back(set);
    return true;
}

// The timeline the entry plays on: that of the animation it names as parent, or one built from the
// entry itself. A follower holds the same Sequencer object as its parent, so pausing it here would
// stop both.
std::shared_ptr<Sequencer> EntrySequencer(TLuaTable& entry)
{
    const str parent = entry.GetString("parent_animation_sequencer", str());
    if (!parent.IsEmpty()) {
        AnimationManager* animations = GetAnimationManager();
        // The parent is looked up at this moment, so it has to be registered already, for example
        // by an earlier entry of the same table.
        std::shared_ptr<KeyedAnimation> shared =
            animations != nullptr ? animations->GetAnimation(parent, true) : nullptr;
        if (!shared || !shared->GetSequencer()) {
            FatalError(Format("Can not find animation '%s' to share its sequencer", parent));
            return nullptr;
        }
        // A shared timeline is paused or run by its owner alone.
        return shared->GetSequencer();
    }
    std::shared_ptr<Sequencer> own = LoadBasicSequencer(entry);
    // Restart comes before Pause so that the timeline is held at time 0.
    if (own && entry.GetBool("paused", false)) {
        own->Restart();
        own->Pause();
    }
    return own;
}

} // namespace

// The sets are all handed the same animation object, so a later change to it reaches each of them.
void AddAnimationToSets(const VisualItemSetList& sets, int kind,
                        const std::shared_ptr<KeyedAnimation>& animation)
{
    for (VisualItemSet* set : sets)
        set->AddAnimation(kind, animation);
}

// Entries take effect one by one: those before a malformed one are already in place when the load
// stops there.
void VisualItemManager::LoadAnimations(TLuaTable& table, bool keepState, EffectList* effects)
{
    const unsigned count = table.GetLength();
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = table.GetTableAt(double(i));
        if (!entry) {
            FatalError("Malformed animation table entry");
            return;
        }
        VisualItemSetList assignees;
        // Checked before anything is built, so a skipped entry leaves no animation registered.
        if (!FindAssignees(*this, *entry, assignees))
            continue;
        std::shared_ptr<Sequencer> sequencer = EntrySequencer(*entry);
        const str typeName = entry->GetString("type", str());
        const AnimationKind kind = AnimationKindFromName(typeName);
        std::shared_ptr<KeyedAnimation> animation =
            kind == kAnimationFramesExtended ? LoadFrameAnimation(*entry, typeName, effects, sequencer)
                                             : LoadKeyedAnimation(*entry, effects, sequencer);
        if (!animation)
            continue;
        // Set ahead of the assignee check, so that an animation without sets, which stays
        // registered, has it too.
        animation->SetKeepState(keepState);
        if (assignees.empty()) {
            LogWarning("ANIMATION", "!! Animation has no assignees!!");
            continue;
        }
        switch (kind) {
        case kAnimationFramesExtended:
            animation->SetFrameRate(float(entry->GetNumber("default_framerate", kDefaultFrameRate)));
            break;
        case kAnimationRotation:
            // Cut toward zero, so 12.7 becomes 12 and -3.9 becomes -3. Each coordinate has its own
            // default: an entry with only pivotx still turns about a y far off screen.
            animation->SetPivot(TVec2(float(std::trunc(entry->GetNumber("pivotx", kUnsetPivot))),
                                      float(std::trunc(entry->GetNumber("pivoty", kUnsetPivot)))));
            break;
        // These kinds need no setting beyond what their loader read; they are listed so that they
        // do not fall into the fatal default.
        case kAnimationFrames:
        case kAnimationPosition:
        case kAnimationScale:
        case kAnimationTransparency:
        case kAnimationTint:
        case kAnimationTexture:
            break;
        default:
            FatalError("Unknown animation type");
            return;
        }
        AddAnimationToSets(assignees, kind, animation);
    }
}

// The sets must be loaded first, since entries look them up by name. With key "surface_items" the
// table read is "surface_items_animations".
void LoadVisualItemAnimations(VisualItemManager& manager, TLuaTable& table, const str& key, bool keepState,
                              EffectList* effects)
{
    // A key that is missing or holds something other than a table is passed over without a
    // warning.
    if (std::unique_ptr<TLuaTable> animations = table.GetTable(key + "_animations"))
        manager.LoadAnimations(*animations, keepState, effects);
}

} // namespace zandor_interactive
