#pragma once

#include "core/renderer/basic_effect.h"

namespace QL50 {

// The effect of all 2D drawing; the renderer holds one as its default.
class T2dEffect : public TBasicEffect
{
public:
    T2dEffect() = default;

    static TClassId GetClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;

    // The opaque and copy modes switch the alpha test off; every other mode
    // switches it on.
    void SetBlendMode(int mode) override;

protected:
    T2dEffect(const T2dEffect&) = default;

    void WriteParts(QlProtoBuf::Effect& message) const override;
};

} // namespace QL50
