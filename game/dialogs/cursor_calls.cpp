/*
 * Keeps one pointer to the installed cursor calls and answers with an inert object while that
 * pointer is null.
 */
#include "game/dialogs/cursor_calls.h"

namespace zandor_interactive {

namespace {

CursorCalls*& Installed()
{
    static CursorCalls* installed = nullptr;
    return installed;
}

} // namespace

CursorCalls& GetCursorCalls()
{
    static CursorCalls none;
    CursorCalls* installed = Installed();
    return installed != nullptr ? *installed : none;
}

void SetCursorCalls(CursorCalls* calls)
{
    Installed() = calls;
}

} // namespace zandor_interactive
