#include "core/models/camera.h"

namespace QL50 {

TCamera::TCamera(const str& name) : TSceneObject(name)
{
}

TClassId TCamera::GetClassId()
{
    return reinterpret_cast<TClassId>(&TCamera::GetClassId);
}

const char* TCamera::GetClassName() const
{
    return "TCamera";
}

bool TCamera::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TSceneObject::IsKindOf(id);
}

bool TCamera::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

} // namespace QL50
