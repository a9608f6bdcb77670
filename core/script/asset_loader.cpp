/*
 * Runs a Lua list script that names asset files, collects the names, and loads them singly or
 * packed into atlases. Setup registers the loader's functions, runs the support code and the list,
 * and may call the script's Load with a named table. AddFiles puts names with their options into
 * the plain list or, inside an atlas group, the atlas list. The outermost EndAtlas turns its list
 * into an atlas, and Start loads the plain one. All of them share the state object, whose name
 * maps are emptied once used while the assets and atlases made are kept.
 */
#include "core/script/asset_loader.h"

#include "core/assets/asset_manager.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/texture_atlas.h"
#include "core/script/lua_coroutine.h"
#include "core/script/lua_value.h"
#include "core/script/script.h"
#include "core/script/script_export.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>

namespace QL50 {

// The support functions' source, built into the program.
extern const char kAssetLoaderSupport[];
extern const unsigned kAssetLoaderSupportSize;

namespace {

const char kSupportChunkName[] = "assetloadersupport.lua";

std::shared_ptr<TTextureAtlas> AsTextureAtlas(const std::shared_ptr<TAsset>& atlas)
{
    // The cast is unchecked, so the class is tested first; an atlas of another kind gives null and
    // the builder's calls skip it.
    return atlas && atlas->IsKindOf(TTextureAtlas::GetClassId())
               ? std::static_pointer_cast<TTextureAtlas>(atlas)
               : nullptr;
}

TAtlasBuilder TextureAtlasBuilder()
{
    TAtlasBuilder builder;
    builder.create = [](const str& name) -> std::shared_ptr<TAsset> { return CreateTextureAtlas(name); };
    builder.addImage = [](const std::shared_ptr<TAsset>& atlas, const str& image) {
        if (std::shared_ptr<TTextureAtlas> textureAtlas = AsTextureAtlas(atlas)) {
            textureAtlas->AddImage(image);
        }
    };
    builder.build = [](const std::shared_ptr<TAsset>& atlas, bool wait) {
        if (std::shared_ptr<TTextureAtlas> textureAtlas = AsTextureAtlas(atlas)) {
            textureAtlas->Build(wait);
        }
    };
    return builder;
}

TAtlasBuilder& AtlasBuilder()
{
    // Made on first use, then replaced as a whole by SetAtlasBuilder.
    static TAtlasBuilder builder = TextureAtlasBuilder();
    return builder;
}

// Names as the file index compares them: without options, letter case
// ignored. The key of every collected name.
std::string NameKey(const str& name)
{
    std::string key = GetAssetBaseName(name).c_str();
    for (char& c : key) {
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The list script's errors are logged by a handler of the loader's own,
// which the script cannot replace: a script that overwrites "_ALERT" would
// otherwise turn every error into an error in the error handler.
int LogListError(lua_State* L)
{
    // The handler receives the error message as its first argument.
    LogLine(Format("Lua error: %s", GetLuaString(L, 1)));
    return 0;
}

} // namespace

// Collected names by key, each with its options applied.
using TNameMap = std::map<std::string, str>;

struct TAssetLoaderState
{
    std::map<std::string, std::pair<str, str>> flagMasks; // key -> (mask, options)
    TNameMap plainNames;
    TNameMap atlasNames;
    std::vector<std::shared_ptr<TAsset>> atlases;
    std::vector<std::shared_ptr<TAsset>> createdAssets;
    // Counts nested groups; they all feed the one atlas that is built when the count returns to 0.
    int atlasDepth = 0;
    str atlasName;
};

namespace {

// An animation description and its frame images (anim.xml, anim_001.png, ...)
// leave only the description, whose asset loads its frames itself.
void PruneAnimationFrames(TNameMap& names)
{
    // The bases are gathered first because the second pass erases from the same map.
    std::vector<std::string> bases;
    for (const auto& entry : names) {
        if (EndsWith(entry.first, ".xml")) {
            bases.push_back(entry.first.substr(0, entry.first.size() - 4));
        }
    }
    for (const std::string& base : bases) {
        const std::string description = base + ".xml";
        // Keys that share a prefix lie side by side in the sorted map, so the walk starts at the
        // first and stops at the first that differs. With anim.xml, anim_001.png and anim_002.png
        // the base is "anim" and only anim.xml remains.
        for (auto it = names.lower_bound(base);
             it != names.end() && it->first.compare(0, base.size(), base) == 0;) {
            if (it->first == description) {
                ++it;
            } else {
                it = names.erase(it);
            }
        }
    }
}

} // namespace

TAtlasBuilder GetAtlasBuilder()
{
    // Returns a copy, so a caller can keep it and put it back after installing another.
    return AtlasBuilder();
}

void SetAtlasBuilder(TAtlasBuilder builder)
{
    AtlasBuilder() = std::move(builder);
}

TAssetLoader::TAssetLoader() : m_state(std::make_unique<TAssetLoaderState>())
{
}

TAssetLoader::~TAssetLoader() = default;

str TAssetLoader::GetNextFile(const str& mask, const str& previous, bool recursive)
{
    // The name is both input and output of the search: it goes in as the last file found and comes
    // out as the next. An empty one starts the listing, and an empty result ends it.
    str name = previous;
    return NextFileInFolder(mask, name, recursive) ? name : str();
}

void TAssetLoader::Setup(const str& listFile, const str& tableName)
{
    TScript script;
    lua_State* L = script.GetState();
    // Registration comes before any script runs, since the support code and the list may call
    // these functions as they execute.
    RegisterScriptFunction(L, "_AddFiles", this, &TAssetLoader::AddFiles);
    RegisterScriptFunction(L, "SetFlags", this, &TAssetLoader::SetFlags);
    RegisterScriptFunction(L, "Start", this, &TAssetLoader::Start);
    RegisterScriptFunction(L, "GetNextFile", this, &TAssetLoader::GetNextFile);
    RegisterScriptFunction(L, "_StartAtlas", this, &TAssetLoader::StartAtlas);
    RegisterScriptFunction(L, "_EndAtlas", this, &TAssetLoader::EndAtlas);

    // On failure Lua leaves the message on the stack; it is logged and popped, and the list script
    // still runs.
    if (luaL_loadbuffer(L, kAssetLoaderSupport, kAssetLoaderSupportSize, kSupportChunkName) == 0) {
        TLuaCallScope scope(L);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            LogLine(Format("TAssetLoader: the support functions failed: %s", GetLuaString(L, -1)));
            lua_pop(L, 1);
        }
    } else {
        LogLine(Format("TAssetLoader: the support functions do not compile: %s", GetLuaString(L, -1)));
        lua_pop(L, 1);
    }

    if (!script.RunScript(listFile) || tableName.IsEmpty()) {
        return;
    }
    // The handler lands at top + 1, with Load and its argument above it, which is why the call
    // below names top + 1 as its error function.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &LogListError);
    lua_getglobal(L, "Load");
    LuaPushStr(L, tableName);
    LuaGetIndexed(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        TLuaCallScope scope(L);
        // The result needs no check, as the handler has already logged any error.
        lua_pcall(L, 1, 0, top + 1);
    }
    // Restores the stack on both paths, also when the named global is no table and Load was not
    // called.
    lua_settop(L, top);
}

void TAssetLoader::Start()
{
    // A group still open one level deep is closed first, so that names falling back to the plain
    // list are there for StartLoading.
    if (m_state->atlasDepth > 0) {
        EndAtlas();
    }
    StartLoading();
}

int TAssetLoader::AddFiles(const str& mask, bool exclude, bool recursive)
{
    // An exclusion touches only the list in use at that moment: inside a group it cannot remove a
    // plain name.
    TNameMap& names = m_state->atlasDepth > 0 ? m_state->atlasNames : m_state->plainNames;
    str name;
    while (!(name = GetNextFile(mask, name, recursive)).IsEmpty()) {
        const std::string key = NameKey(name);
        // Excluding works on names already collected, so it has to come after the call that added
        // them.
        if (exclude) {
            names.erase(key);
        } else if (names.find(key) == names.end()) {
            // Options are fixed here, when the name is first collected; a later SetFlags or a
            // repeated name does not change them.
            names.emplace(key, ApplyFlags(name));
        }
    }
    return 0;
}

void TAssetLoader::SetFlags(const str& mask, const str& options)
{
    // Setting the same mask again, in whatever letter case, replaces its options.
    m_state->flagMasks[NameKey(mask)] = {mask, options};
}

str TAssetLoader::ApplyFlags(const str& name) const
{
    // Every mask above the name applies, the innermost first; masks of other
    // branches that sort between them do not stand in the way.
    const std::string key = NameKey(name);
    std::string result = name.c_str();
    bool hasOptions = result.find('?') != std::string::npos;
    const auto& masks = m_state->flagMasks;
    // A prefix sorts before the longer text, and a longer prefix after a shorter one, so walking
    // back from the key meets the longest mask first. With "images" giving a and "images/ui"
    // giving b, "images/ui/x.png" becomes "images/ui/x.png?b,a".
    for (auto it = std::make_reverse_iterator(masks.lower_bound(key)); it != masks.rend(); ++it) {
        const std::string& mask = it->first;
        if (mask.size() >= key.size() || key.compare(0, mask.size(), mask) != 0) {
            continue;
        }
        // The first option opens with a question mark and later ones follow a comma, also when the
        // name came with options.
        result += hasOptions ? ',' : '?';
        result += it->second.second.c_str();
        hasOptions = true;
    }
    return str(result.c_str());
}

void TAssetLoader::StartAtlas(const str& name)
{
    ++m_state->atlasDepth;
    // The first name that is not empty stands for the whole nest of groups.
    if (m_state->atlasName.IsEmpty()) {
        m_state->atlasName = name;
    }
}

void TAssetLoader::EndAtlas()
{
    if (m_state->atlasDepth <= 0) {
        LogLine("TAssetLoader: an atlas group ends that never started");
        return;
    }
    if (--m_state->atlasDepth > 0) {
        return;
    }
    TNameMap& names = m_state->atlasNames;
    // Pruned before anything is added, so that frames covered by a description take no room in the
    // atlas.
    PruneAnimationFrames(names);
    if (!names.empty()) {
        const TAtlasBuilder& builder = AtlasBuilder();
        std::shared_ptr<TAsset> atlas = builder.create ? builder.create(m_state->atlasName) : nullptr;
        if (atlas) {
            m_state->atlases.push_back(atlas);
            for (const auto& entry : names) {
                if (builder.addImage) {
                    builder.addImage(atlas, entry.second);
                }
            }
            if (builder.build) {
                builder.build(atlas, false);
            }
        } else {
            LogLine(Format("TAssetLoader: no atlas can be made for %s; its images load one by one",
                           m_state->atlasName));
            // insert leaves existing keys alone, so a file already in the plain list keeps the
            // options it had there.
            m_state->plainNames.insert(names.begin(), names.end());
        }
        names.clear();
    }
    // Cleared so that the next group can set its own name.
    m_state->atlasName = str();
}

void TAssetLoader::StartLoading()
{
    TNameMap& names = m_state->plainNames;
    if (names.empty() && m_state->atlases.empty()) {
        return;
    }
    // Needed here as well, since plain names never went through the pruning of an atlas group.
    PruneAnimationFrames(names);
    TAssetManager* manager = GetAssetManager();
    for (const auto& entry : names) {
        std::shared_ptr<TAsset> asset =
            manager != nullptr ? manager->LoadAsset(entry.second, false, false) : nullptr;
        // A failed asset, or a missing manager, costs a log line and the loop goes on with the
        // next name.
        if (asset) {
            m_state->createdAssets.push_back(std::move(asset));
        } else {
            LogLine(Format("TAssetLoader Failed to load %s", entry.second));
        }
    }
    // A second Start then loads only names added since, while the created assets keep adding up.
    names.clear();
}

const std::vector<std::shared_ptr<TAsset>>& TAssetLoader::GetCreatedAssets() const
{
    return m_state->createdAssets;
}

const std::vector<std::shared_ptr<TAsset>>& TAssetLoader::GetAtlases() const
{
    return m_state->atlases;
}

} // namespace QL50
