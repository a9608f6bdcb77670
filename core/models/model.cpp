#include "core/models/model.h"

namespace QL50 {

TModel::TModel(const str& name) : TSceneObject(name)
{
}

TClassId TModel::GetClassId()
{
    return reinterpret_cast<TClassId>(&TModel::GetClassId);
}

const char* TModel::GetClassName() const
{
    return "TModel";
}

bool TModel::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TSceneObject::IsKindOf(id);
}

bool TModel::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

} // namespace QL50
