#include "core/script/lua_libraries.h"

#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/script/lua_coroutine.h"

#include <cstring>
#include <memory>

namespace QL50 {
namespace {

struct TChunkReader
{
    TFile* file;
    bool first = true;
    char buffer[LUAL_BUFFERSIZE];
};

const char* ReadChunk(lua_State*, void* data, size_t* size)
{
    auto* reader = static_cast<TChunkReader*>(data);
    unsigned count = reader->file->Read(reader->buffer, sizeof reader->buffer);
    const char* start = reader->buffer;
    if (reader->first && count > 0 && reader->buffer[0] == '#') {
        // An exec line: skipped up to its newline, which stays, so that the
        // line numbers of the rest are right.
        const void* newline;
        while ((newline = std::memchr(reader->buffer, '\n', count)) == nullptr) {
            count = reader->file->Read(reader->buffer, sizeof reader->buffer);
            if (count == 0) {
                break;
            }
        }
        if (newline != nullptr) {
            start = static_cast<const char*>(newline);
            count -= static_cast<unsigned>(start - reader->buffer);
        }
    }
    reader->first = false;
    *size = count;
    return count > 0 ? start : nullptr;
}

// Compiles and runs a file; its results are the results. Nothing of the
// loading is held across the call, which may wait.
int Dofile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int top = lua_gettop(L);
    if (LuaLoadFile(L, name) != 0) {
        return lua_error(L);
    }
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - top;
}

int Loadfile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (LuaLoadFile(L, name) == 0) {
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The file searcher of "require": each template of package.path with "?"
// replaced by the module name (dots becoming slashes), looked up in the file
// layer. Not found: the list of names tried, as the stock searcher gives it.
int SearchLuaFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* path = lua_tostring(L, -1);
    if (path == nullptr) {
        return luaL_error(L, "'package.path' must be a string");
    }
    const char* fileName = luaL_gsub(L, name, ".", "/");
    lua_pushliteral(L, "");
    while (*path != '\0') {
        const char* end = std::strchr(path, ';');
        if (end == nullptr) {
            end = path + std::strlen(path);
        }
        if (end != path) {
            lua_pushlstring(L, path, static_cast<size_t>(end - path));
            const char* candidate = luaL_gsub(L, lua_tostring(L, -1), "?", fileName);
            lua_remove(L, -2);
            if (FileExists(candidate)) {
                if (LuaLoadFile(L, candidate) != 0) {
                    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s",
                                      lua_tostring(L, 1), candidate, lua_tostring(L, -1));
                }
                return 1;
            }
            lua_pushfstring(L, "\n\tno file '%s'", candidate);
            lua_remove(L, -2);
            lua_concat(L, 2);
        }
        path = *end == ';' ? end + 1 : end;
    }
    return 1;
}

int Nothing(lua_State*)
{
    return 0;
}

void ReplaceFileLoading(lua_State* L)
{
    lua_register(L, "dofile", Dofile);
    lua_register(L, "loadfile", Loadfile);

    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    // Searchers: the preloaded modules (the stock first searcher), then Lua
    // files through the file layer; the native-code searchers are dropped.
    lua_getfield(L, -1, "loaders");
    lua_createtable(L, 2, 0);
    lua_rawgeti(L, -2, 1);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, -3);
    lua_pushcclosure(L, SearchLuaFile, 1);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "loaders");
    lua_pop(L, 2);
}

void OpenJitTable(lua_State* L)
{
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, Nothing);
    lua_setfield(L, -2, "on");
    lua_pushcfunction(L, Nothing);
    lua_setfield(L, -2, "off");
    lua_setglobal(L, "jit");
}

} // namespace

void OpenScriptLibraries(lua_State* L, bool withJit)
{
    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
    };
    for (const luaL_Reg& library : kLibraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    OpenCoroutineLibrary(L);
    ReplaceFileLoading(L);
    if (withJit) {
        OpenJitTable(L);
    }
}

int LuaLoadFile(lua_State* L, const char* name)
{
    lua_pushfstring(L, "@%s", name);
    int status;
    {
        std::unique_ptr<TFile> file = TFile::Create(str(name), kFileRead);
        if (!file) {
            lua_pushfstring(L, "cannot open %s", name);
            lua_remove(L, -2);
            return LUA_ERRFILE;
        }
        auto reader = std::make_unique<TChunkReader>();
        reader->file = file.get();
        status = lua_load(L, ReadChunk, reader.get(), lua_tostring(L, -1));
    }
    lua_remove(L, -2);
    return status;
}

} // namespace QL50
