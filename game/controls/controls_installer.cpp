#include "game/controls/controls_installer.h"

#include "game/controls/check_box.h"
#include "game/controls/cursor.h"
#include "game/controls/slider.h"
#include "game/core/session_hooks.h"

namespace zandor_interactive {

void InstallGameControls()
{
    // Once per registry: the cursor's step marks it, so that a registry
    // emptied for a test is filled again.
    if (IsSessionStepRegistered(kStepCursor))
        return;
    RegisterSharedImageReleaser(1, "check boxes", &CheckBox::ReleaseSharedImages);
    RegisterSharedImageReleaser(2, "sliders", &Slider::ReleaseSharedImages);
    RegisterSessionHook(kStepCursor, {"cursor", &Cursor::Create, &Cursor::Destroy});
    RegisterCursorAttach(&Cursor::AttachToWindowManager);
    RegisterSystemArrowRestorer(&Cursor::RestoreSystemArrow);
}

} // namespace zandor_interactive
