/*
 * Runs the state machine shared by the scene's logical items. LoadCommon reads an item's name,
 * child names and state records from its Lua table, then passes control to the derived kind
 * through OnLoaded and LoadDefinition. After items are linked by AddChild and AddParent, AfterLoad
 * starts them recursively, and later changes go through SetState, which updates m_state and
 * reports to the current sequence. NotifyParents and NotifyChildren let linked items recheck
 * themselves. State 0 means "no state": it unbinds the records but remembers their surfaces for
 * the next change.
 */
#include "game/scene_logic/logical_item.h"

#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/sound_area_table.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/core/value_transfer.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <algorithm>

namespace zandor_interactive {

using QL50::str;

namespace {

// Appends rather than replaces, so LoadCommon can gather "items" and "items_additional" into one
// list. A missing table adds nothing. Lua lists count from 1, hence the loop bounds.
void ReadNames(QL50::TLuaTable& definition, const char* key, std::vector<str>& names)
{
    std::unique_ptr<QL50::TLuaTable> list = definition.GetTable(key);
    if (!list)
        return;
    const unsigned length = list->GetLength();
    for (unsigned i = 1; i <= length; ++i)
        names.push_back(list->GetStringAt(i, str()));
}

// Each element of the list through the reader; a non-table element is fatal.
template <class Read> void ReadTableElements(QL50::TLuaTable* list, Read read)
{
    // A null list is an optional key left out, such as a state without "sets", and counts as
    // empty; only a bad element inside a list is fatal.
    if (list == nullptr)
        return;
    const unsigned length = list->GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<QL50::TLuaTable> element = list->GetTableAt(i);
        if (!element)
            FatalError("Empty entry within table found");
        read(*element);
    }
}

str FindText(const std::map<uint32_t, str>& texts, uint32_t state)
{
    auto found = texts.find(state);
    return found != texts.end() ? found->second : str();
}

} // namespace

LogicalItem::LogicalItem(PuzzleLogicalBlock* owner) : m_owner(owner)
{
}

LogicalItem::~LogicalItem()
{
    DropLoopedSound();
}

void LogicalItem::LoadDefinition(QL50::TLuaTable&)
{
}

// The name goes before the state; this order is the layout of the item in the stream, so changing
// it breaks the reading of existing saves.
void LogicalItem::Transfer(BinaryStream& stream)
{
    TransferString(stream, m_name);
    TransferValue(stream, m_state);
}

void LogicalItem::BindSurface(const str& screenName, bool attach, std::shared_ptr<BasicSurface> surface)
{
    for (auto& [state, record] : m_states)
        record->BindSurface(screenName, attach, surface);
}

void LogicalItem::AdvanceState()
{
    // upper_bound finds the first key strictly greater than m_state, so gaps are skipped: with
    // records 1, 3 and 7, state 3 advances to 7, and state 7 stays where it is.
    auto next = m_states.upper_bound(m_state);
    if (next != m_states.end())
        SetState(int(next->first), true);
}

// A locked item counts as outside the chapter unless at least one of its children is both pending
// and of the chapter kind. In any other state the answer is false.
bool LogicalItem::IsLockedOutsideChapter() const
{
    if (m_state != kStateLocked)
        return false;
    for (const LogicalItem* child : m_children)
        if (child->IsPending() && child->IsOfKind(kStateChapter))
            return false;
    return true;
}

void LogicalItem::AfterLoad()
{
    // Taken before the children start, so it holds the state the item had on entry even if
    // starting them changes m_state.
    m_savedState = m_state;
    // Marked first, so that items waiting for each other start once.
    m_started = true;
    for (LogicalItem* child : m_children)
        if (!child->IsStarted())
            child->AfterLoad();
}

bool LogicalItem::SetState(int state, bool)
{
    if (state == 0) {
        // A finished puzzle resets the gate that led to it this way while
        // the scene with the gate's pictures stays loaded; the end script
        // then gives the gate its last state, whose pictures must show at
        // once on that scene, not after the scene is next loaded.
        for (const auto& [number, record] : m_states)
            for (const SetReference& reference : record->GetSetRefs()) {
                // An expired reference locks to null and is skipped. The pair of screen and
                // surface is the identity, so one surface used by several sets of a screen is
                // stored once, but once more for another screen.
                const std::shared_ptr<BasicSurface> surface = reference.surface.lock();
                const auto same = [&](const auto& released) {
                    return released.first == reference.screenName && released.second.lock() == surface;
                };
                if (surface && std::none_of(m_releasedSurfaces.begin(), m_releasedSurfaces.end(), same))
                    m_releasedSurfaces.emplace_back(reference.screenName, surface);
            }
        // Must come after the loop above, which reads the surfaces from the set references that
        // this call detaches.
        BindSurface(str(), false, nullptr);
        // An item without a state takes no input: whatever the states it held
        // registered goes, so that the next binding pushes the clicks and
        // hovers of the state it gets next alone. A registration kept here
        // outlives a restarted story and pushes the sets of a state the item
        // no longer has over the ones it shows.
        for (const auto& [number, record] : m_states) {
            record->SetClickRegistered(false);
            record->SetMouseOverRegistered(false);
        }
        // State 0 returns before the sequence is told, so resets are not recorded there, and the
        // previous state is cleared too instead of keeping the old value.
        DropLoopedSound();
        m_state = 0;
        m_previousState = 0;
        return false;
    }
    // Taken out on every change to a non-zero state, so the remembered surfaces serve one
    // departure from state 0 at most. The clear makes the moved-from vector certainly empty.
    const auto released = std::move(m_releasedSurfaces);
    m_releasedSurfaces.clear();
    // m_state still holds the old state here, which is how leaving 0 is recognised; the test has
    // to stay above the assignment below. Surfaces freed in the meantime fail to lock and are left
    // out.
    if (m_state == 0)
        for (const auto& [screen, weak] : released)
            if (const std::shared_ptr<BasicSurface> surface = weak.lock())
                LogicalItem::BindSurface(screen, true, surface);
    m_previousState = m_state;
    m_state = uint32_t(state);
    // Comes after m_state is assigned, since the new value is what gets recorded. Setting the
    // state the item already has is recorded as well.
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->RecordStateChange(m_name, m_state);
    return true;
}

bool LogicalItem::Click(VisualItemSet*, bool)
{
    return false;
}

bool LogicalItem::MouseEnter(VisualItemSet*)
{
    return true;
}

bool LogicalItem::MouseLeave(VisualItemSet*)
{
    return true;
}

LogicalItem* LogicalItem::FindParentOfKind(int kind) const
{
    for (LogicalItem* parent : m_parents)
        if (parent->IsOfKind(kind))
            return parent;
    return nullptr;
}

bool LogicalItem::HasHudParent() const
{
    for (const LogicalItem* parent : m_parents)
        if (parent->IsHudItem())
            return true;
    return false;
}

void LogicalItem::LoadCommon(QL50::TLuaTable& definition)
{
    // Read first because the fatal message below and RunCallback's log identify the item by it.
    // Only child names are collected here; m_children is filled through AddChild.
    m_name = definition.GetString("item", "__UNDEFINED");
    ReadNames(definition, "items", m_childNames);
    ReadNames(definition, "items_additional", m_childNames);
    m_smoothChanges = definition.GetBool("smooth_changes", true);
    std::unique_ptr<QL50::TLuaTable> states = definition.GetTable("states");
    if (!states)
        FatalError(QL50::Format("Can not load states for item %s", m_name));
    ReadStates(*states);
    // Runs once the state records exist and before the kind's own keys are read, so OnLoaded can't
    // rely on values that LoadDefinition sets.
    OnLoaded();
    LoadDefinition(definition);
}

void LogicalItem::ReadStates(QL50::TLuaTable& states)
{
    ReadTableElements(&states, [this](QL50::TLuaTable& entry) { ReadState(entry); });
}

void LogicalItem::ReadState(QL50::TLuaTable& entry)
{
    const uint32_t state = TableNumberToUnsigned(entry.GetNumber("state", 0.0));
    auto record = std::make_unique<LogicalItemComponent>(this);
    record->loopedSound = entry.GetString("looped_sound", str());
    record->soundVolume = TableVolume(entry.GetNumber("sound_volume", 0.0));
    record->SetMouseOverCursor(entry.GetString("want_mouse_over", str()));
    const str tooltip = entry.GetString("want_mouse_over_tooltip", str());
    if (tooltip.IsNotEmpty())
        record->tooltip = GetLocalizedText(tooltip, str(), str(), str());
    record->hintIcon = entry.GetString("hint_icon", str());
    record->primaryMouseOver = entry.GetString("primary_mouse_over", str());
    // The lambdas fill the record through this reference while the unique_ptr still owns it; all
    // filling has to finish before AddState takes the record over.
    LogicalItemComponent& filled = *record;
    ReadTableElements(entry.GetTable("sets").get(), [&filled](QL50::TLuaTable& set) {
        filled.AddSet(LogicalItemComponent::ReadSetReference(set, false));
    });
    ReadTableElements(entry.GetTable("dummy_sets").get(), [&filled](QL50::TLuaTable& set) {
        filled.AddDummySet(LogicalItemComponent::ReadSetReference(set, true));
    });
    // A state given twice keeps its first entry, callbacks and all.
    if (!AddState(state, std::move(record)))
        return;
    // Pairs each script key with the map it fills. Empty code is not stored, so a lookup for that
    // state yields an empty string, just as for a missing key.
    const std::pair<const char*, std::map<uint32_t, str>*> callbacks[] = {
        {"callback", &m_clickCallbacks},
        {"on_set_state_callback", &m_onSetStateCallbacks},
        {"mouse_enter_callback", &m_mouseEnterCallbacks},
        {"mouse_leave_callback", &m_mouseLeaveCallbacks},
    };
    for (const auto& [key, map] : callbacks) {
        const str code = entry.GetString(key, str());
        if (code.IsNotEmpty())
            map->emplace(state, code);
    }
}

LogicalItemComponent* LogicalItem::FindState(uint32_t state) const
{
    auto found = m_states.find(state);
    return found != m_states.end() ? found->second.get() : nullptr;
}

bool LogicalItem::AddState(uint32_t state, std::unique_ptr<LogicalItemComponent> record)
{
    // Called before the insertion and regardless of its result, so a refused duplicate also
    // signals a change.
    NoteSetListingsChanged();
    return m_states.emplace(state, std::move(record)).second;
}

void LogicalItem::EnsurePlaceholderState(uint32_t state)
{
    // An existing record is left untouched. A placeholder is a full entry in m_states, so
    // AdvanceState can stop on it: with records 1 and 4, adding 2 makes state 1 advance to 2
    // instead of 4.
    if (FindState(state) != nullptr)
        return;
    auto record = std::make_unique<LogicalItemComponent>(this);
    record->AddEmptySetEntry();
    AddState(state, std::move(record));
}

void LogicalItem::AddChild(LogicalItem* item)
{
    // Duplicates are judged by name, not by pointer, so a second item of the same name is dropped
    // silently. HasChild compares pointers and would answer false for it.
    for (const LogicalItem* child : m_children)
        if (child->GetName() == item->GetName())
            return;
    m_children.push_back(item);
    NoteSetListingsChanged();
}

void LogicalItem::AddParent(LogicalItem* item)
{
    for (const LogicalItem* parent : m_parents)
        if (parent->GetName() == item->GetName())
            return;
    m_parents.push_back(item);
}

bool LogicalItem::HasChild(const LogicalItem* item) const
{
    for (const LogicalItem* child : m_children)
        if (child == item)
            return true;
    return false;
}

void LogicalItem::NotifyParents()
{
    // A copy: a parent's check may run Lua that links items anew.
    const std::vector<LogicalItem*> parents = m_parents;
    for (LogicalItem* parent : parents)
        if (parent->WantsCheckUpdate())
            parent->CheckUpdate();
}

void LogicalItem::NotifyChildren()
{
    // Copied for the same reason as in NotifyParents: a child's check may change m_children during
    // the loop.
    const std::vector<LogicalItem*> children = m_children;
    for (LogicalItem* child : children)
        if (child->WantsCheckUpdate())
            child->CheckUpdate();
}

unsigned LogicalItem::CountCompletedChildren() const
{
    unsigned count = 0;
    for (const LogicalItem* child : m_children)
        count += child->IsCompleted(0) ? 1 : 0;
    return count;
}

bool LogicalItem::AllChildrenDefined() const
{
    // An item without children passes, as there is none in state 0.
    for (const LogicalItem* child : m_children)
        if (child->GetState() == 0)
            return false;
    return true;
}

void LogicalItem::RunCallback(const str& code)
{
    // Logged before the script is looked up, so the code appears in the log even when there is no
    // game script to run it. The number shown is m_state, whichever state the code was registered
    // for.
    LogWarning("LO", QL50::Format("Callback[%s, %u]: %s", m_name, m_state, code));
    if (QL50::TScript* script = GetGameScript())
        script->DoLuaString(code);
}

void LogicalItem::RunStateCallback(uint32_t state)
{
    const str code = FindText(m_onSetStateCallbacks, state);
    if (code.IsNotEmpty())
        RunCallback(code);
}

void LogicalItem::ApplyRecordFlags(const str& screenName)
{
    for (auto& [state, record] : m_states)
        record->ActivateForScreen(screenName);
}

str LogicalItem::GetClickCallback(uint32_t state) const
{
    return FindText(m_clickCallbacks, state);
}

str LogicalItem::GetStateCallback(uint32_t state) const
{
    return FindText(m_onSetStateCallbacks, state);
}

str LogicalItem::GetMouseEnterCallback(uint32_t state) const
{
    return FindText(m_mouseEnterCallbacks, state);
}

str LogicalItem::GetMouseLeaveCallback(uint32_t state) const
{
    return FindText(m_mouseLeaveCallbacks, state);
}

void LogicalItem::DropLoopedSound()
{
    // Makes repeated calls harmless, which matters because both SetState(0) and the destructor
    // come here.
    if (!m_loopedSound)
        return;
    // The table is told while m_loopedSound still points to the instance, since the pointer is
    // what identifies the entry; resetting first would pass null.
    if (SoundAreaTable* areas = SoundAreaTable::Find())
        areas->ForgetSound(m_loopedSound);
    m_loopedSound->Stop();
    m_loopedSound.reset();
    m_loopedSoundName = str();
}

bool LogicalItem::OwnerInitialising() const
{
    return m_owner != nullptr && m_owner->initialising;
}

bool NameContains(const QL50::str& name, const char* part)
{
    // An empty part is found in every name, so it gives true.
    return std::string(name.c_str()).find(part) != std::string::npos;
}

} // namespace zandor_interactive
