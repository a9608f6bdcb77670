/*
 * Gives scene assets a name, a class identity and a loaded state from construction on.
 */
#include "core/models/scene_object.h"

namespace QL50 {

TSceneObject::TSceneObject(const str& name) : m_name(name)
{
    SetLoadState(kLoaded);
}

TClassId TSceneObject::GetClassId()
{
    // The function's own address serves as the class id.
    return reinterpret_cast<TClassId>(&TSceneObject::GetClassId);
}

const char* TSceneObject::GetClassName() const
{
    return "TSceneObject";
}

bool TSceneObject::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAsset::IsKindOf(id);
}

bool TSceneObject::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

bool TSceneObject::Load()
{
    return true;
}

} // namespace QL50
