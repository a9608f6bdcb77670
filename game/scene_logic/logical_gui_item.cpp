/*
 * Loads the texts of a GUI item into one map per kind of text, keyed by state, and drives the item
 * through its states. A state change passes through the plain item's SetState, then tells parents
 * and children, runs the state's callback, checks for the HUD and refreshes the visuals. Restoring
 * and resetting write the state directly, so neither of them sends events or needs a HUD.
 */
#include "game/scene_logic/logical_gui_item.h"

#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"

#include "game/core/fatal_error.h"
#include "game/surfaces/surface_container.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cmath>
#include <limits>

namespace zandor_interactive {

using QL50::str;

namespace {

// Cuts off the fraction, so 5003.7 and 5003 name the same state. NaN becomes 0 and values beyond
// int are clamped, because converting such a double to int is undefined in C++.
int StateNumber(double value)
{
    const double whole = std::trunc(value);
    if (std::isnan(whole))
        return 0;
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

} // namespace

void LogicalGuiItem::LoadDefinition(QL50::TLuaTable& definition)
{
    LogicalSceneItem::LoadDefinition(definition);
    std::unique_ptr<QL50::TLuaTable> elements = definition.GetTable("gui_elements");
    if (!elements)
        FatalError(QL50::Format("Can not load gui_elements for item %s", m_name));
    const unsigned length = elements->GetLength();
    // Lua lists count from 1. An entry that is not a table is skipped without an error.
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<QL50::TLuaTable> element = elements->GetTableAt(i);
        if (!element)
            continue;
        const int state = StateNumber(element->GetNumber("state", 0.0));
        const std::pair<const char*, Texts*> keys[] = {{"narrator", &m_narratorTexts},
                                                       {"dialogue", &m_dialogueTexts},
                                                       {"selfdialogue", &m_selfDialogueTexts}};
        for (const auto& [key, texts] : keys) {
            const str text = element->GetString(key, str());
            // emplace leaves an existing key alone, which is what makes the first text of a state
            // win. An empty text is not stored, so a later element can still supply one.
            if (text.IsNotEmpty())
                texts->emplace(state, text);
        }
    }
}

void LogicalGuiItem::OnLoaded()
{
    EnsurePlaceholderState(kStateGuiDone);
    EnsurePlaceholderState(kStateLocked);
}

void LogicalGuiItem::Complete(bool)
{
    SetState(int(kStateGuiDone), true);
}

void LogicalGuiItem::RestoreSavedState()
{
    m_state = m_savedState;
    RunStateCallback(m_state);
}

void LogicalGuiItem::ResetToKindState()
{
    // The saved state is reset too, so a later RestoreSavedState cannot bring back progress from
    // before the reset.
    m_state = m_savedState = kStateGui;
    RefreshVisuals(true);
}

void LogicalGuiItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    Lock(false);
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

bool LogicalGuiItem::SetState(int state, bool notify)
{
    // Calls LogicalItem directly and so passes over the scene item's own SetState.
    if (!LogicalItem::SetState(state, notify))
        return false;
    if (notify) {
        NotifyParents();
        NotifyChildren();
    }
    // Outside the notify test, so a silent change runs the callback as well.
    RunStateCallback(m_state);
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (m_state != m_previousState && sequence != nullptr && !sequence->DuringInit()) {
        // Outside the block's set-up the game window must have its HUD.
        SurfaceContainer* container = sequence->GetContainer();
        if (container == nullptr)
            FatalError("Can not locate surface by type");
        else
            FindSceneHud(*container, false);
        m_guiShown = false;
    }
    RefreshVisuals(false);
    if (notify && sequence != nullptr)
        FireParametric<LogicalItem*>(sequence->itemStateChanged, this);
    return true;
}

str LogicalGuiItem::TextOf(const Texts& texts, uint32_t state)
{
    // Uses find and not operator[], which would add an empty text for every state asked about.
    auto found = texts.find(int(state));
    return found != texts.end() ? found->second : str();
}

} // namespace zandor_interactive
