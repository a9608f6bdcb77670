/*
 * Guards the static Cursor calls so that scene items can run with or without a cursor instance.
 * The class and secondary name are written only when they change, while the tooltip is written on
 * each call.
 */
#include "game/scene_logic/scene_cursor.h"

#include "game/controls/cursor.h"

namespace zandor_interactive {

using QL50::str;

void SwitchCursorClass(const str& name)
{
    if (Cursor::GetInstance() == nullptr)
        return;
    if (Cursor::GetCursorClassName() != name)
        Cursor::SetCursorClass(name);
}

void SwitchCursor(const str& name, const str& tooltip)
{
    if (Cursor::GetInstance() == nullptr)
        return;
    if (Cursor::GetSecondaryName() != name)
        Cursor::SetSecondaryCursor(name, false);
    // Outside the name check, because two items can share a secondary name and still differ in
    // tooltip.
    SetCursorTooltip(tooltip);
}

void SetCursorTooltip(const str& text)
{
    if (Cursor::GetInstance() == nullptr)
        return;
    Cursor::SetTooltipText(text);
    Cursor::SetTooltipVisible(text.IsNotEmpty());
}

void ResetCursorUnlessBlocked()
{
    // A blocked pointer keeps its class and tooltip too, since this returns before both switches.
    if (Cursor::GetInstance() == nullptr || Cursor::GetSecondaryName() == str("blocked"))
        return;
    SwitchCursorClass("default");
    SwitchCursor(str(), str());
}

str GetSecondaryCursorName()
{
    return Cursor::GetSecondaryName();
}

QL50::TPoint GetCursorPoint()
{
    const Cursor* cursor = Cursor::GetInstance();
    return cursor != nullptr ? cursor->GetPoint() : QL50::TPoint(0, 0);
}

QL50::TVec2 GetCursorPosition()
{
    const Cursor* cursor = Cursor::GetInstance();
    return cursor != nullptr ? cursor->GetPosition() : QL50::TVec2(0.0f, 0.0f);
}

} // namespace zandor_interactive
