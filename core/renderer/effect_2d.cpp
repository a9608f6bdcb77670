/*
 * Specialises the basic effect for 2D by tying the alpha test to the blend mode and marking its
 * messages as 2D.
 */
#include "core/renderer/effect_2d.h"

#include "core/renderer/effect.pb.h"

namespace QL50 {

TClassId T2dEffect::GetClassId()
{
    return reinterpret_cast<TClassId>(&T2dEffect::GetClassId);
}

const char* T2dEffect::GetClassName() const
{
    return "T2dEffect";
}

bool T2dEffect::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TBasicEffect::IsKindOf(id);
}

bool T2dEffect::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

std::shared_ptr<TEffect> T2dEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new T2dEffect(*this));
}

void T2dEffect::SetBlendMode(int mode)
{
    // The threshold is overwritten on each call, so a custom one such as 128 must be set after the
    // blend mode.
    TBasicEffect::SetBlendMode(mode);
    // Opaque and copied pixels keep whatever alpha they have.
    SetAlphaTest(mode == kBlendOpaque || mode == kBlendCopy ? 0 : 1);
}

void T2dEffect::WriteParts(QlProtoBuf::Effect& message) const
{
    TBasicEffect::WriteParts(message);
    // Merely asking for the mutable submessage makes it present, though empty.
    message.mutable_effect2d();
}

} // namespace QL50
