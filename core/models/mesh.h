#pragma once

#include "core/models/scene_object.h"

namespace QL50 {

// A mesh of a model file, plain or skinned; the classes that hold vertices
// and draw them derive from it.
class TMesh : public TSceneObject
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

protected:
    explicit TMesh(const str& name);
};

} // namespace QL50
