#pragma once

#include "game/core/storage.h"

#include "core/platform/format.h"
#include "core/platform/str.h"

namespace zandor_interactive {

// A store of a scene's puzzle kept per visit: store number N under the name
// "<surface>_visit<visit>", so each visit of the scene has its own file,
// "user:<id>_<N><surface>_visit<visit>.dat". The owner binds its variables,
// then loads it once; it saves when dirty as it goes.
template <int N> class VisitStore
{
public:
    static QL50::str MakeName(const QL50::str& surface, int visit)
    {
        return QL50::Format("%s_visit%d", surface, visit);
    }

    Storage& Get() { return m_store; }
    bool Load(const QL50::str& surface, int visit) { return m_store.Load(MakeName(surface, visit)); }

private:
    StoreRoot<N, Storage> m_store;
};

} // namespace zandor_interactive
