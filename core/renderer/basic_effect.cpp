/*
 * Holds the texture, filter and addressing state shared by the effects built on it, and moves that
 * state to the device and to and from model messages. Apply, WriteParts and ReadMessage each
 * handle the basic part first and then the part of TEffect.
 */
#include "core/renderer/basic_effect.h"

#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_messages.h"
#include "core/renderer/render_device.h"
#include "core/renderer/texture.h"

namespace QL50 {

TClassId TBasicEffect::GetClassId()
{
    // The function's own address serves as the class id, so no table of ids is needed.
    return reinterpret_cast<TClassId>(&TBasicEffect::GetClassId);
}

const char* TBasicEffect::GetClassName() const
{
    return "TBasicEffect";
}

bool TBasicEffect::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TEffect::IsKindOf(id);
}

bool TBasicEffect::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

std::shared_ptr<TEffect> TBasicEffect::Clone() const
{
    // The copy constructor is protected, which std::make_shared could not reach. The copy shares
    // the texture with its source.
    return std::shared_ptr<TEffect>(new TBasicEffect(*this));
}

bool TBasicEffect::Apply(TRenderDevice& device, TRenderer&)
{
    ApplyBasicPart(device);
    ApplyEffectPart(device);
    return true;
}

void TBasicEffect::ApplyBasicPart(TRenderDevice& device) const
{
    device.SetTextureFilter(m_filter);
    device.SetTextureAddress(m_addressU, m_addressV, 0);
}

void TBasicEffect::SetDefaults3d()
{
    SetTextureAddress(kAddressWrap, kAddressWrap);
    TEffect::SetDefaults3d();
}

const std::shared_ptr<TTexture>& TBasicEffect::GetTexture() const
{
    return m_texture;
}

void TBasicEffect::SetTextureFilter(int filter)
{
    // Goes through Assign, whereas SetTexture and ReadBasicPart write the members directly.
    Assign(m_filter, filter);
}

void TBasicEffect::SetTextureAddress(int u, int v)
{
    Assign(m_addressU, u);
    Assign(m_addressV, v);
}

void TBasicEffect::WriteParts(QlProtoBuf::Effect& message) const
{
    WriteBasicPart(message);
    WriteEffectPart(message);
}

void TBasicEffect::WriteBasicPart(QlProtoBuf::Effect& message) const
{
    // mutable_basic creates the part if it is absent. The texture field stays unset when there is
    // no texture, and ReadBasicPart tests for that.
    QlProtoBuf::BasicEffect& part = *message.mutable_basic();
    part.set_filter(QlProtoBuf::BasicEffect::Filter(FilterToMessage(m_filter)));
    part.set_address_u(QlProtoBuf::BasicEffect::AddressMode(AddressToMessage(m_addressU)));
    part.set_address_v(QlProtoBuf::BasicEffect::AddressMode(AddressToMessage(m_addressV)));
    if (m_texture)
        part.set_texture(m_texture->GetName().c_str());
}

void TBasicEffect::ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message)
{
    ReadBasicPart(modelPath, message);
    ReadEffectPart(modelPath, message);
}

void TBasicEffect::ReadBasicPart(const str& modelPath, const QlProtoBuf::Effect& message)
{
    const QlProtoBuf::BasicEffect& part = message.basic();
    m_filter = FilterFromMessage(part.filter());
    m_addressU = AddressFromMessage(part.address_u());
    m_addressV = AddressFromMessage(part.address_v());
    // A message without a texture keeps the current one; a name that neither lookup finds replaces
    // it with null.
    if (!part.has_texture())
        return;
    // Textures are looked for beside the model file first.
    str name(part.texture().data(), unsigned(part.texture().size()));
    str path = modelPath;
    // Searching backwards finds the last slash: for units/tank/body and skin.png,
    // units/tank/skin.png is tried first, then skin.png.
    int slash = path.FindChar('/', str::kBackwards);
    str directory = slash >= 0 ? path.Substr(0, slash) : str();
    m_texture = TTexture::Get(directory + "/" + name);
    if (!m_texture)
        m_texture = TTexture::Get(name);
}

} // namespace QL50
