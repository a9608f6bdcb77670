/*
 * Each Bind takes over the name under a new handle, and Release ignores a handle since replaced.
 */
#include "game/core/surface_lua_name.h"

namespace zandor_interactive {

int SurfaceLuaName::Bind(void* owner)
{
    m_owner = owner;
    m_handle = ++m_lastHandle;
    return m_handle;
}

void SurfaceLuaName::Release(int handle)
{
    if (handle == 0 || handle != m_handle)
        return;
    m_owner = nullptr;
    m_handle = 0;
}

} // namespace zandor_interactive
