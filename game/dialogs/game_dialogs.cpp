#include "game/dialogs/game_dialogs.h"

#include "game/controls/cursor.h"

namespace zandor_interactive {

void GameDialogs::SetSecondaryCursor(const QL50::str& name)
{
    Cursor::SetSecondaryCursor(name, false);
}

void GameDialogs::RemoveCursorFromOverlays()
{
    Cursor::RemoveFromOverlays();
}

} // namespace zandor_interactive
