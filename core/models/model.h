#pragma once

#include "core/models/scene_object.h"

namespace QL50 {

// A model of a model file: mesh entries drawn with one matrix, a skeleton
// for skinned ones; the classes that draw it derive from it.
class TModel : public TSceneObject
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

protected:
    explicit TModel(const str& name);
};

} // namespace QL50
