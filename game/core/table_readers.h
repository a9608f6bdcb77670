#pragma once

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <functional>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaObjectWrapper;
class TLuaTable;
class TTextGraphic;
} // namespace QL50

// The game's readers of content tables on top of the engine's table object:
// each takes a default or ends the game through the fatal path with a fixed
// message. And the layout helpers every screen uses: the nine pivot points of
// a rectangle, and numbers with their digits grouped.
namespace zandor_interactive {

// Makes the game's text graphic: the text, its box, the layout flags, font,
// size, colour and drawing style (1 shadowed).
using TextGraphicCreator = std::function<std::unique_ptr<QL50::TTextGraphic>(
    const QL50::str& text, int width, int height, int flags, const QL50::str& font, int size,
    const QL50::TColor& colour, int style)>;
// Installed by the library that has the game's own text graphic; until then
// the engine's plain one is made. Null puts that back.
void SetTextGraphicCreator(TextGraphicCreator creator);

// The largest width or height content may give.
constexpr int kMaxContentSize = 65535;

// (x, y, x + width, y + height) from the numbers "x", "y", "width" and
// "height", each missing one from the default; the sums are taken in floating
// point and truncated toward zero. A size outside 0 to kMaxContentSize is
// held to the bound (NaN to 0) with a warning naming the table.
QL50::TRect ReadRect(QL50::TLuaTable& table, const QL50::TRect& defaultRect,
                     const QL50::str& name = "rectangle");
// ReadRect of the subtable under the key into out; false, leaving out alone,
// when there is none.
bool ReadOptionalRect(QL50::TLuaTable& table, const QL50::str& key, const QL50::TRect& defaultRect,
                      QL50::TRect& out);

// A text graphic from "text" (a label), "font" and "font_size" (the style
// "default"'s when absent), "align" (5), "color" (white) and the rectangle
// keys (default (0, 0, 800, 600)), which go to outRect; drawn shadowed.
std::unique_ptr<QL50::TTextGraphic> CreateTextGraphicFromTable(QL50::TLuaTable& table, QL50::TRect& outRect,
                                                               const QL50::str& name = "text");
// The same from the subtable under the key; null without one.
std::unique_ptr<QL50::TTextGraphic> CreateTextGraphicFromSubtable(QL50::TLuaTable& table,
                                                                  const QL50::str& key, QL50::TRect& outRect);

// Appends the non-empty texts at the indices 1 to the table's length.
void ReadStringList(QL50::TLuaTable& table, std::vector<QL50::str>& out);
// Replaces the array by every value of the table as text, in the table's
// iteration order; null and 0 for a null or empty table.
void ReadStringArray(std::unique_ptr<QL50::str[]>& array, QL50::TLuaTable* table, unsigned& count);
// The value by Lua's string conversion; "" when it has none.
QL50::str GetValueAsString(const QL50::TLuaObjectWrapper& value);

QL50::str GetStringOrDefault(QL50::TLuaTable& table, const QL50::str& key, const QL50::str& defaultValue);
// The text under the key; an empty or missing one is fatal with the message,
// or with "Required string '<key>' is empty or was not specified".
QL50::str ReadRequiredString(QL50::TLuaTable& table, const QL50::str& key, const QL50::str& message);
// The number under the key truncated toward zero; fatal when it is negative
// or does not fit in 32 bits.
unsigned ReadUnsigned(QL50::TLuaTable& table, const QL50::str& key, unsigned defaultValue);

// Hands the subtable under the key to the reader and answers true; without
// one, answers false when optional, else it is fatal.
bool WithRequiredSubtable(QL50::TLuaTable& table, const QL50::str& key,
                          const std::function<void(QL50::TLuaTable&)>& reader, bool optional);
template <class T, class Owner>
bool WithRequiredSubtable(QL50::TLuaTable& table, const QL50::str& key, T* target,
                          void (Owner::*member)(QL50::TLuaTable&), bool optional)
{
    return WithRequiredSubtable(
        table, key,
        [target, member](QL50::TLuaTable& subtable) {
            Owner* owner = target;
            (owner->*member)(subtable);
        },
        optional);
}

// Hands each entry of the array part (indices 1 to the table's length), in
// order and with its index from 0, to the reader; an entry that is not a
// table is fatal "Empty entry within table found".
void ForEachSubtable(QL50::TLuaTable& table, const std::function<void(QL50::TLuaTable&, unsigned)>& reader);
template <class T, class Owner>
void ForEachSubtable(QL50::TLuaTable& table, T* target, void (Owner::*member)(QL50::TLuaTable&))
{
    ForEachSubtable(table, [target, member](QL50::TLuaTable& entry, unsigned) {
        Owner* owner = target;
        std::invoke(member, owner, entry);
    });
}

// Pivots: 0 centre, 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left,
// 5 middle-left, 6 top-middle, 7 middle-right, 8 bottom-middle. Halves round
// toward zero; 7 and 8 are measured from the right and bottom edges. Any
// other pivot is fatal.
QL50::TPoint GetRectPivot(const QL50::TRect& rect, int pivot);
// The rectangle of that size whose pivot lies on the point.
QL50::TRect AlignRectToPivot(const QL50::TPoint& size, const QL50::TPoint& point, int pivot);

// The number with its thousands set apart by the text of the label
// "hud_divisor": 12345 gives "12" + divisor + "345".
QL50::str FormatNumberWithDivisor(unsigned value);

} // namespace zandor_interactive
