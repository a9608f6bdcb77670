/*
 * Turns a script file into dumped Lua bytecode and keeps it for later requests. GetScriptCode
 * looks in the asset manager under the base name; on a miss, Compile loads the file in a throwaway
 * state, dumps it and wraps the bytes in a TScriptCode. The new asset is registered and also
 * pushed to gKept, whose mutex guards that list alone. The factory sends the manager's own
 * requests down the same path.
 */
#include "core/script/script_code.h"

#include "core/assets/asset_manager.h"
#include "core/script/lua_libraries.h"
#include "core/script/lua_value.h"

#include <lua.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace QL50 {
namespace {

int AppendChunk(lua_State*, const void* bytes, size_t size, void* buffer)
{
    static_cast<std::string*>(buffer)->append(static_cast<const char*>(bytes), size);
    // Zero lets lua_dump go on; any other value would stop it.
    return 0;
}

// The asset cache holds assets only weakly; chunks stay compiled for the
// whole run, so they are held here as well.
std::mutex gKeptMutex;
std::vector<std::shared_ptr<TScriptCode>> gKept;

// Compiles in a state of its own, which needs no library: nothing runs.
std::shared_ptr<TScriptCode> Compile(const str& name, str* error)
{
    lua_State* L = luaL_newstate();
    if (L == nullptr) {
        return nullptr;
    }
    std::shared_ptr<TScriptCode> code;
    if (LuaLoadFile(L, name.c_str()) != 0) {
        if (error != nullptr) {
            *error = GetLuaString(L, -1);
        }
    } else {
        std::string bytes;
        lua_dump(L, AppendChunk, &bytes);
        code = std::make_shared<TScriptCode>(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    lua_close(L);
    return code;
}

} // namespace

TScriptCode::TScriptCode(const char* bytes, unsigned length) : m_bytes(bytes, length), m_length(length)
{
    // The bytes arrive with the constructor, so the asset counts as loaded without a call to Load.
    SetLoadState(kLoaded);
}

TClassId TScriptCode::GetClassId()
{
    // The function's own address serves as the id, so no number has to be handed out.
    return reinterpret_cast<TClassId>(&TScriptCode::GetClassId);
}

const char* TScriptCode::GetClassName() const
{
    return "TScriptCode";
}

bool TScriptCode::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAsset::IsKindOf(id);
}

bool TScriptCode::IsClass(TClassId id) const
{
    return id == GetClassId();
}

bool TScriptCode::Load()
{
    return false;
}

std::shared_ptr<TScriptCode> GetScriptCode(const str& name, const str&, str* error)
{
    if (name.IsEmpty()) {
        return nullptr;
    }
    const str fileName = GetAssetBaseName(name);
    TAssetManager* manager = GetAssetManager();
    if (manager != nullptr) {
        std::shared_ptr<TAsset> cached = manager->FindAsset(fileName);
        // An asset of another class under this name counts as a miss; the static cast below relies
        // on this check.
        if (cached && cached->IsKindOf(TScriptCode::GetClassId())) {
            return std::static_pointer_cast<TScriptCode>(cached);
        }
    }
    std::shared_ptr<TScriptCode> code = Compile(fileName, error);
    // Without a manager the chunk is neither registered nor kept, and lives as long as the
    // caller's pointer.
    if (code && manager != nullptr) {
        manager->RegisterAsset(fileName, code, false);
        std::lock_guard<std::mutex> lock(gKeptMutex);
        gKept.push_back(code);
    }
    return code;
}

void InstallScriptCodeFactory(TAssetManager& manager)
{
    manager.SetFactory(TAssetKind::kScriptCode, [](const str& ownName) -> std::shared_ptr<TAsset> {
        return GetScriptCode(ownName, str(), nullptr);
    });
}

} // namespace QL50
