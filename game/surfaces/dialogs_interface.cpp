/*
 * Keeps one program-wide pointer to the installed dialogs; while it is null, callers get a shared
 * do-nothing object, so they need no null check.
 */
#include "game/surfaces/dialogs_interface.h"

namespace zandor_interactive {

namespace {

DialogsInterface*& Installed()
{
    static DialogsInterface* installed = nullptr;
    return installed;
}

} // namespace

DialogsInterface& GetDialogsInterface()
{
    static DialogsInterface none;
    DialogsInterface* installed = Installed();
    return installed != nullptr ? *installed : none;
}

void SetDialogsInterface(DialogsInterface* dialogs)
{
    Installed() = dialogs;
}

} // namespace zandor_interactive
