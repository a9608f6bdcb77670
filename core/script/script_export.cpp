#include "core/script/script_export.h"

#include "core/script/script.h"

namespace QL50 {

TTableArgument::TTableArgument(lua_State* L, int index) : m_script(TScript::FromState(L))
{
    lua_pushvalue(L, index);
    m_table = new TLuaTable(L);
}

TTableArgument::~TTableArgument()
{
    // Handed over only now: a function that runs the script again must not
    // find its own argument among the temporaries to delete.
    if (m_script != nullptr) {
        m_script->AddTemporary(m_table);
    } else {
        delete m_table;
    }
}

} // namespace QL50
