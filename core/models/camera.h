#pragma once

#include "core/models/scene_object.h"

namespace QL50 {

// A named camera matrix of a model file; the classes that read and draw it
// derive from it.
class TCamera : public TSceneObject
{
public:
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

protected:
    explicit TCamera(const str& name);
};

} // namespace QL50
