// The game's readers of content tables: the input is Lua that leaves a table
// in `t`, as a content file would, and every reader takes it in turn. A fatal
// error with its message is a documented answer to bad content; a crash, an
// overflow or a rectangle whose size is not whole is not.
#include "game/core/bounded_table_readers.h"
#include "game/core/table_readers.h"
#include "tests/fuzz/fuzz_support.h"

#include "core/platform/fatal_exit.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/text_graphic.h"

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QL50;
using namespace zandor_interactive;

struct FatalRaised
{
};

void NoBox(const str&, const str&)
{
}

void ThrowOnExit(int)
{
    throw FatalRaised{};
}

void OutOfBudget(lua_State* L, lua_Debug*)
{
    luaL_error(L, "the fuzzing budget of instructions is spent");
}

void CheckRect(const TRect& rect)
{
    QL_FUZZ_CHECK(int64_t(rect.right) - rect.left >= 0 &&
                  int64_t(rect.right) - rect.left <= kMaxContentSize + 1);
    QL_FUZZ_CHECK(int64_t(rect.bottom) - rect.top >= 0 &&
                  int64_t(rect.bottom) - rect.top <= kMaxContentSize + 1);
}

void ReadEverything(TLuaTable& table)
{
    CheckRect(ReadRect(table, TRect(0, 0, 10, 10)));
    TRect rect;
    if (ReadOptionalRect(table, "rect", TRect(0, 0, 0, 0), rect))
        CheckRect(rect);
    TRect box;
    if (std::unique_ptr<TTextGraphic> text = CreateTextGraphicFromSubtable(table, "text", box)) {
        CheckRect(box);
        text->Layout();
    }
    std::vector<str> list;
    ReadStringList(table, list);
    std::unique_ptr<str[]> array;
    unsigned count = 0;
    ReadStringArray(array, &table, count);
    GetStringOrDefault(table, "name", "none");
    ReadUnsigned(table, "count", 0);
    GetBoundedTableFloat(table, "alpha", 0.5f, 0.0f, 1.0f);
    GetBoundedTableUnsigned(table, "ms", 0, 0, 60000);
    const int pivot = int(ReadUnsigned(table, "pivot", 1) % 16);
    const TRect read = ReadRect(table, TRect(0, 0, 10, 10));
    GetRectPivot(read, pivot);
    AlignRectToPivot(TPoint(read.Width(), read.Height()), TPoint(read.left, read.top), pivot);
    FormatNumberWithDivisor(ReadUnsigned(table, "number", 0));
    ForEachSubtable(table, [](TLuaTable& entry, unsigned) { CheckRect(ReadRect(entry, TRect(0, 0, 1, 1))); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    SetFatalExitHooks(&NoBox, &ThrowOnExit);
    TScript script;
    lua_State* L = script.GetState();
    // Content tables are plain data: without metatables the readers' look-ups
    // run no Lua, and the budget is needed only while the input runs.
    lua_pushnil(L);
    lua_setglobal(L, "setmetatable");
    lua_sethook(L, &OutOfBudget, LUA_MASKCOUNT, 200000);
    const std::string code = "t = " + std::string(reinterpret_cast<const char*>(data), size);
    if (luaL_loadbuffer(L, code.data(), code.size(), "=content") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        lua_settop(L, 0);
        return 0;
    }
    lua_sethook(L, nullptr, 0, 0);
    if (std::unique_ptr<TLuaTable> table = script.GetGlobalTable("t")) {
        try {
            ReadEverything(*table);
        } catch (const FatalRaised&) {
        }
    }
    SetFatalExitHooks(nullptr, nullptr);
    return 0;
}
