#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"

namespace QL50 {

// What cameras, meshes and models share: a name that their container's find
// operations match, and completeness from birth. Each is built whole from a
// model file while its container loads, so a load asked of it later (a device
// reset queues every cached asset's load again) leaves it loaded.
class TSceneObject : public TAsset
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    bool Load() override;

    const str& GetName() const { return m_name; }

protected:
    explicit TSceneObject(const str& name);

private:
    str m_name;
};

} // namespace QL50
