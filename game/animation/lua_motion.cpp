/*
 * Queues a piece of Lua with the manager, marked with whether it came from a save, and finishes in
 * the same tick.
 */
#include "game/animation/lua_motion.h"

#include "game/animation/motion_manager.h"
#include "game/core/value_transfer.h"

namespace zandor_interactive {

using namespace QL50;

LuaMotion::LuaMotion(const str& name, unsigned placement, unsigned priority, const str& code)
    : Motion(name, placement, priority), m_code(code)
{
}

void LuaMotion::Tick()
{
    if (m_manager != nullptr)
        m_manager->QueueLua(m_code, m_fromSave);
    Finish();
}

void LuaMotion::Transfer(BinaryStream& stream)
{
    // Reading the base record also sets the from-save mark.
    Motion::Transfer(stream);
    TransferString(stream, m_code);
}

} // namespace zandor_interactive
