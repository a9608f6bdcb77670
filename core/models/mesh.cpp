#include "core/models/mesh.h"

namespace QL50 {

TMesh::TMesh(const str& name) : TSceneObject(name)
{
}

TClassId TMesh::GetClassId()
{
    return reinterpret_cast<TClassId>(&TMesh::GetClassId);
}

const char* TMesh::GetClassName() const
{
    return "TMesh";
}

bool TMesh::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TSceneObject::IsKindOf(id);
}

bool TMesh::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

} // namespace QL50
