#pragma once

namespace zandor_interactive {

// A Lua name that surfaces of one kind own in turn: the name is registered
// once for the game, its function asks this for the owner. A surface binds
// as it is made, as it is switched in and as it is shown, so the shown one of
// two cached surfaces owns the name; it releases the name only while the
// binding is still its own, so an older surface going away leaves a newer one
// bound. Unbound, the function finds no owner.
class SurfaceLuaName
{
public:
    // Makes the owner's the binding in force; the handle of the binding.
    int Bind(void* owner);
    // Unbinds when the handle is still the binding in force.
    void Release(int handle);
    void* GetOwner() const { return m_owner; }

private:
    void* m_owner = nullptr;
    int m_handle = 0;
    int m_lastHandle = 0;
};

} // namespace zandor_interactive
