#include "game/dialogs/game_dialogs.h"

#include "game/dialogs/cursor_calls.h"

namespace zandor_interactive {

void GameDialogs::SetSecondaryCursor(const QL50::str& name)
{
    GetCursorCalls().SetSecondary(name);
}

} // namespace zandor_interactive
