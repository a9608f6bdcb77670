/*
 * Answers which font family and size a text style has by calling functions of a Lua script held in
 * the manager's own state. Ask leaves the result on the Lua stack and the two getters read and pop
 * it; the free functions forward to the one global manager.
 */
#include "game/core/font_manager.h"

#include "game/core/fatal_error.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/script/script.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

FontManager* g_fontManager = nullptr;

} // namespace

FontManager::FontManager(const str& scriptPath) : m_script(std::make_unique<TScript>())
{
    // The script bridge says nothing about a missing file.
    if (!FileExists(scriptPath))
        LogWarning("FONT",
                   Format("Font script %s is absent: text styles get no family and no size", scriptPath));
    else if (!m_script->RunScript(scriptPath))
        LogWarning("FONT", Format("Font script %s did not run: text styles may get no family and no size",
                                  scriptPath));
}

// Defined here because destroying the unique_ptr needs the complete TScript, which the header only
// declares.
FontManager::~FontManager() = default;

bool FontManager::Ask(const char* function, const str& style)
{
    lua_State* L = m_script->GetState();
    lua_getglobal(L, function);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        LogWarning("FONT", Format("The font script has no function %s", str(function)));
        return false;
    }
    lua_pushstring(L, style.c_str());
    // The stack height below the function and its argument: starting from an empty stack it is 0,
    // and a failed call is rolled back to it.
    const int top = lua_gettop(L) - 2;
    if (m_script->RunFunction(1, 1) != 0) {
        lua_settop(L, top);
        return false;
    }
    return true;
}

str FontManager::GetFontFamily(const str& style)
{
    if (!Ask("GetFontFamily", style))
        return str();
    lua_State* L = m_script->GetState();
    const str family = lua_type(L, -1) == LUA_TSTRING ? str(lua_tostring(L, -1)) : str();
    lua_pop(L, 1);
    return family;
}

int FontManager::GetFontSize(const str& style)
{
    if (!Ask("GetFontSize", style))
        return 0;
    lua_State* L = m_script->GetState();
    // A numeric string such as '12' counts as a number too, and 12.9 becomes 12. NaN fails both
    // range tests below and gives 0.
    const double size = lua_isnumber(L, -1) ? std::trunc(lua_tonumber(L, -1)) : 0.0;
    lua_pop(L, 1);
    // Sizes are small; anything absurd is no size at all.
    return size > -1e6 && size < 1e6 ? int(size) : 0;
}

FontManager* GetFontManager()
{
    return g_fontManager;
}

void CreateFontManager()
{
    // Deleting the old manager first makes pointers from an earlier GetFontManager invalid.
    DestroyFontManager();
    g_fontManager = new FontManager();
}

void DestroyFontManager()
{
    delete g_fontManager;
    g_fontManager = nullptr;
}

str GetFontFamily(const str& style)
{
    return g_fontManager != nullptr ? g_fontManager->GetFontFamily(style) : str();
}

int GetFontSize(const str& style)
{
    return g_fontManager != nullptr ? g_fontManager->GetFontSize(style) : 0;
}

} // namespace zandor_interactive
