#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"

#include <memory>

namespace QL50 {

class TAssetManager;

// A compiled Lua chunk held as an asset, so that each script file is compiled
// once per run. The bytes are a dump of the compiled function with its debug
// information, so errors in cached scripts still carry line numbers.
class TScriptCode : public TAsset
{
public:
    TScriptCode(const char* bytes, unsigned length);

    static TClassId GetClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    // The chunk is complete (loaded) when made; there is nothing to load.
    bool Load() override;

    const char* GetBytes() const { return m_bytes.c_str(); }
    unsigned GetLength() const { return m_length; }

private:
    str m_bytes; // may hold NUL bytes
    unsigned m_length;
};

// The compiled chunk of a script file: from the asset cache when it holds one
// under the name (options after "?" cut off), else compiled now and cached.
// Empty for an empty name or a file that cannot be read or compiled; the
// compiler's message then goes to error when one is given. The package path
// is accepted for callers that pass their own; compiling runs no code, so it
// does not enter the result.
std::shared_ptr<TScriptCode> GetScriptCode(const str& name, const str& packagePath, str* error);

// Makes the asset manager build ".lua" assets through GetScriptCode.
void InstallScriptCodeFactory(TAssetManager& manager);

} // namespace QL50
