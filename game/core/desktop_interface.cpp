/*
 * Holds the slot through which the game reaches the installed desktop service, or the standing one
 * after null.
 */
#include "game/core/desktop_interface.h"

#include "game/core/service_slot.h"

namespace zandor_interactive {

namespace {

ServiceSlot<DesktopInterface> g_slot;

} // namespace

DesktopInterface& GetDesktopInterface()
{
    return g_slot.Get();
}

void SetDesktopInterface(DesktopInterface* desktop)
{
    g_slot.Install(desktop);
}

} // namespace zandor_interactive
