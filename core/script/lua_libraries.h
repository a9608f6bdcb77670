#pragma once

#include <lua.hpp>

namespace QL50 {

// Opens the libraries of a script state on L's globals: base (with the
// C-stack coroutine library, lua_coroutine.h), package, table and string; and,
// with the jit flag, a "jit" table whose "on" and "off" do nothing, since this
// build has no compiler to switch. The math, io, os and debug libraries stay
// closed. Every opening re-applies the engine's replacements, which the stock
// openers overwrite:
// - "dofile", "loadfile" and the file searcher of "require" read through the
//   engine's file layer, so virtual roots and packs apply to scripts;
// - "require" finds only Lua files and preloaded modules: the native-code
//   searchers and "package.loadlib" are removed.
// Each opener is called unprotected; only running out of memory can fail.
void OpenScriptLibraries(lua_State* L, bool withJit);

// luaL_loadfile through the engine's file layer: compiles the file (source
// or compiled chunk) under the chunk name "@" + name and pushes the function,
// or pushes an error message and returns the error status (LUA_ERRFILE when
// the file cannot be opened). A first line that starts with "#" is skipped.
int LuaLoadFile(lua_State* L, const char* name);

} // namespace QL50
