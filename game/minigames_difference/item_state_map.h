#pragma once

#include "game/core/persistent_var.h"
#include "game/core/storage.h"

#include "core/platform/str.h"

#include <map>

namespace zandor_interactive {

// The saved states of a puzzle's parts, keyed by part name in name order and
// kept in the owner's store; the record type is the puzzle's own and is
// encoded by its TransferValue. Every access marks the map for saving; no
// operation removes a key.
template <class Record> class ItemStateMap
{
public:
    using Map = std::map<QL50::str, Record>;

    // Before the store loads.
    void BindTo(Storage& store) { store.Bind(m_states.GetVariable()); }

    // The part's record, made with its defaults when missing.
    Record& SavedState(const QL50::str& name) { return m_states->Get()[name]; }
    // The part's record, or null.
    Record* FindSavedState(const QL50::str& name)
    {
        Map& states = m_states->Get();
        auto found = states.find(name);
        return found == states.end() ? nullptr : &found->second;
    }
    const Map& Peek() const { return m_states->Peek(); }

private:
    StorageValue<Map> m_states;
};

} // namespace zandor_interactive
