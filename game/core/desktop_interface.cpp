#include "game/core/desktop_interface.h"

namespace zandor_interactive {

namespace {

std::unique_ptr<DesktopInterface>& DesktopSlot()
{
    static std::unique_ptr<DesktopInterface> slot = std::make_unique<DesktopInterface>();
    return slot;
}

} // namespace

DesktopInterface& GetDesktopInterface()
{
    return *DesktopSlot();
}

void SetDesktopInterface(std::unique_ptr<DesktopInterface> desktop)
{
    DesktopSlot() = desktop ? std::move(desktop) : std::make_unique<DesktopInterface>();
}

} // namespace zandor_interactive
