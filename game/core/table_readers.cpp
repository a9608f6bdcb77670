/*
 * Turns content tables into rectangles, text graphics, string lists and checked numbers, and does
 * the arithmetic for pivots and digit grouping. A text graphic builds on the rest: its keys are
 * read, ReadRect bounds the box, and the installed creator receives the finished values. Sizes out
 * of range are corrected with a warning, while missing required entries, unusable unsigned numbers
 * and unknown pivots end in FatalError, which several functions rely on not to return.
 */
#include "game/core/table_readers.h"

#include "game/core/fatal_error.h"
#include "game/core/font_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/core/service_slot.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/text/text_graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zandor_interactive {

using namespace QL50;

namespace {

// What content writes as an unnamed text box.
const TRect kDefaultTextRect(0, 0, 800, 600);
constexpr int kDefaultAlign = 5;
constexpr int kShadowedStyle = 1;

// The engine's plain text graphic, drawn without a style.
struct MakeEngineTextGraphic
{
    std::unique_ptr<TTextGraphic> operator()(const str& text, int width, int height, int flags,
                                             const str& font, int size, const TColor& colour, int) const
    {
        return TTextGraphic::Create(text, width, height, flags, font, size, &colour);
    }
};

ServiceSlot<TextGraphicCreator, MakeEngineTextGraphic> g_textGraphicCreator;

// Toward zero, kept inside the whole numbers a rectangle holds.
int32_t Truncate(double value)
{
    // NaN is sorted out first because it would fail both comparisons below and reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Both limits are exact as doubles, so what passes them fits the cast; infinities stop here
    // too, and 1e300 becomes 2147483647.
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(std::trunc(value));
}

// A number as content wrote it, for a warning.
str FormatNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    return Format("%.17g", value);
}

bool HasField(TLuaTable& table, const char* key)
{
    if (!table.PushField(key))
        return false;
    lua_pop(table.GetState(), 1);
    return true;
}

} // namespace

void SetTextGraphicCreator(TextGraphicCreator creator)
{
    g_textGraphicCreator.Install(std::move(creator));
}

TRect ReadRect(TLuaTable& table, const TRect& defaultRect, const str& name)
{
    // The default lends its width, not its right edge: x = 3 over (1, 2, 11, 22) gives a right
    // side of 13.
    const double x = table.GetNumber("x", defaultRect.left);
    const double y = table.GetNumber("y", defaultRect.top);
    double width = table.GetNumber("width", defaultRect.Width());
    double height = table.GetNumber("height", defaultRect.Height());
    // A size is held where the rectangle's sides stay whole numbers and their
    // difference cannot overflow, whatever the position; NaN is 0.
    const struct
    {
        const char* key;
        double* value;
    } sizes[] = {{"width", &width}, {"height", &height}};
    for (const auto& size : sizes) {
        const double value = *size.value;
        // Written as what is accepted, so NaN fails the test and is handled along with the sizes
        // out of range.
        if (value >= 0.0 && value <= double(kMaxContentSize))
            continue;
        // NaN is not greater than 0 and so joins the negative sizes at 0; positive infinity goes
        // to the upper bound.
        const double bounded = value > 0.0 ? double(kMaxContentSize) : 0.0;
        LogWarning("CONTENT", Format("Table %s: %s %s is outside 0 to %d; %d is taken", name, str(size.key),
                                     FormatNumber(value), kMaxContentSize, int(bounded)));
        *size.value = bounded;
    }
    // Each side is truncated after the addition: x = 10.7 and width = 5.6 give 10 and 16, a box 6
    // wide. Near the integer limits both sides stop at the limit, so the box shrinks instead of
    // wrapping.
    return TRect(Truncate(x), Truncate(y), Truncate(x + width), Truncate(y + height));
}

bool ReadOptionalRect(TLuaTable& table, const str& key, const TRect& defaultRect, TRect& out)
{
    std::unique_ptr<TLuaTable> subtable = table.GetTable(key);
    if (!subtable)
        return false;
    out = ReadRect(*subtable, defaultRect, key);
    return true;
}

std::unique_ptr<TTextGraphic> CreateTextGraphicFromTable(TLuaTable& table, TRect& outRect, const str& name)
{
    str text = table.GetString("text", str());
    if (text.IsNotEmpty())
        text = GetLocalizedText(text);
    // The font script is asked only when the table leaves the choice to it.
    const str font = HasField(table, "font") ? table.GetString("font", str()) : GetFontFamily("default");
    // Presence decides, not the value: a written font_size of 0 or an empty font is passed on as
    // it stands, and 12.7 becomes 12.
    const int size =
        HasField(table, "font_size") ? Truncate(table.GetNumber("font_size", 0)) : GetFontSize("default");
    const int align = Truncate(table.GetNumber("align", kDefaultAlign));
    const TColor colour = table.GetColor("color", TColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Filled before the creator runs, which takes its width and height from here, already bounded.
    outRect = ReadRect(table, kDefaultTextRect, name);
    return g_textGraphicCreator.Get()(text, outRect.Width(), outRect.Height(), align, font, size, colour,
                                      kShadowedStyle);
}

std::unique_ptr<TTextGraphic> CreateTextGraphicFromSubtable(TLuaTable& table, const str& key, TRect& outRect)
{
    std::unique_ptr<TLuaTable> subtable = table.GetTable(key);
    if (!subtable)
        return nullptr;
    return CreateTextGraphicFromTable(*subtable, outRect, key);
}

void ReadStringList(TLuaTable& table, std::vector<str>& out)
{
    const unsigned length = table.GetLength();
    for (unsigned index = 1; index <= length; ++index) {
        // Entries without text come back as the empty default and are dropped, so positions in the
        // list need not match the table's indices.
        str text = table.GetStringAt(index, str());
        if (text.IsNotEmpty())
            out.push_back(std::move(text));
    }
}

void ReadStringArray(std::unique_ptr<str[]>& array, TLuaTable* table, unsigned& count)
{
    std::vector<str> collected;
    if (table != nullptr) {
        std::unique_ptr<TLuaObjectWrapper> key;
        while (std::unique_ptr<TLuaObjectWrapper> value = table->Next(key))
            collected.push_back(GetValueAsString(*value));
    }
    array.reset();
    count = 0;
    if (collected.empty())
        return;
    array = std::make_unique<str[]>(collected.size());
    for (size_t i = 0; i < collected.size(); ++i)
        array[i] = std::move(collected[i]);
    count = unsigned(collected.size());
}

str GetValueAsString(const TLuaObjectWrapper& value)
{
    lua_State* L = value.GetState();
    value.Push();
    // Copied out before the pop, after which Lua may collect the string.
    const str text = GetLuaString(L, -1);
    lua_pop(L, 1);
    return text;
}

str GetStringOrDefault(TLuaTable& table, const str& key, const str& defaultValue)
{
    return table.GetString(key.c_str(), defaultValue);
}

str ReadRequiredString(TLuaTable& table, const str& key, const str& message)
{
    const str value = GetStringOrDefault(table, key, str());
    if (value.IsNotEmpty())
        return value;
    if (message.IsNotEmpty())
        FatalError(message);
    FatalError(Format("Required string '%s' is empty or was not specified", key));
}

unsigned ReadUnsigned(TLuaTable& table, const str& key, unsigned defaultValue)
{
    const double value = table.GetNumber(key.c_str(), defaultValue);
    // The sign is checked before truncation, so -0.5 is fatal and not 0; NaN needs its own test
    // because both range comparisons are false for it.
    if (std::isnan(value) || value < 0.0)
        FatalError(Format("Table element '%s' can not be negative number.", key));
    if (value > 4294967295.0)
        FatalError(Format("Table element '%s' contains too big  value.", key));
    return unsigned(std::trunc(value));
}

bool WithRequiredSubtable(TLuaTable& table, const str& key, const std::function<void(TLuaTable&)>& reader,
                          bool optional)
{
    std::unique_ptr<TLuaTable> subtable = table.GetTable(key);
    if (!subtable) {
        if (!optional)
            FatalError(Format("Required subtable '%s' not found", key));
        return false;
    }
    // The subtable object is destroyed on return, so the reader must not keep the reference.
    reader(*subtable);
    return true;
}

void ForEachSubtable(TLuaTable& table, const std::function<void(TLuaTable&, unsigned)>& reader)
{
    const unsigned length = table.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<TLuaTable> entry = table.GetTableAt(i);
        if (!entry)
            FatalError("Empty entry within table found");
        reader(*entry, i - 1);
    }
}

// With an odd side the two ways of measuring differ: a height of 5 puts pivot 5 at y = 2 and pivot
// 7 at y = 3.
TPoint GetRectPivot(const TRect& rect, int pivot)
{
    const int32_t halfWidth = rect.Width() / 2;
    const int32_t halfHeight = rect.Height() / 2;
    switch (pivot) {
    case 0:
        return TPoint(rect.left + halfWidth, rect.top + halfHeight);
    case 1:
        return TPoint(rect.left, rect.top);
    case 2:
        return TPoint(rect.right, rect.top);
    case 3:
        return TPoint(rect.right, rect.bottom);
    case 4:
        return TPoint(rect.left, rect.bottom);
    case 5:
        return TPoint(rect.left, rect.top + halfHeight);
    case 6:
        return TPoint(rect.left + halfWidth, rect.top);
    case 7:
        return TPoint(rect.right, rect.bottom - halfHeight);
    case 8:
        return TPoint(rect.right - halfWidth, rect.bottom);
    default:
        FatalError("Unknown pivot");
    }
}

TRect AlignRectToPivot(const TPoint& size, const TPoint& point, int pivot)
{
    // The pivot of a box at the origin is also its offset from the top-left corner. For size (10,
    // 20), pivot 3 and point (100, 100) the shift is (90, 80).
    const TPoint anchor = GetRectPivot(TRect(0, 0, size.x, size.y), pivot);
    const int32_t dx = point.x - anchor.x;
    const int32_t dy = point.y - anchor.y;
    return TRect(dx, dy, size.x + dx, size.y + dy);
}

str FormatNumberWithDivisor(unsigned value)
{
    const str divisor = GetLocalizedText("hud_divisor");
    str grouped;
    // Takes three digits a turn from the low end and puts them in front of what is already
    // grouped; the padding keeps 1000 as "1", divisor, "000".
    while (value > 999) {
        const unsigned rest = value % 1000;
        value /= 1000;
        grouped = StrPrintf("%s%03u%s", divisor.c_str(), rest, grouped.c_str());
    }
    return StrPrintf("%u%s", value, grouped.c_str());
}

} // namespace zandor_interactive
