/*
 * Translates effect modes, colours and materials between engine values and message fields. The
 * paired mode functions rest on two range-shifting helpers, so both directions of a pair must pass
 * the same first value and count, or a mode would not survive a round trip.
 */
#include "core/renderer/effect_messages.h"

#include "core/renderer/material.pb.h"

namespace QL50 {

namespace {

// Engine values first..first+count-1 map to message values 2..count+1; the
// message's 1 is "none given".
int ToMessage(int value, int first, int count)
{
    // With first 1 and count 3, engine value 3 gives 3 - 1 + 2 = 4, while 0 and 4 fall outside and
    // give 1.
    return value >= first && value < first + count ? value - first + 2 : 1;
}

int FromMessage(int value, int first, int count)
{
    // With first 1 and count 3, message value 4 gives 4 - 2 + 1 = 3, while 5 is already past the
    // end and gives -1.
    return value >= 2 && value < count + 2 ? value - 2 + first : -1;
}

} // namespace

int BlendModeToMessage(int mode)
{
    // Only modes 0 to 4 fit. Modes 5 and 6 come out as 1, so a caller that must not lose them has
    // to check.
    return ToMessage(mode, 0, 5);
}

int BlendModeFromMessage(int value)
{
    return FromMessage(value, 0, 5);
}

int CullModeToMessage(int mode)
{
    return ToMessage(mode, 1, 3);
}

int CullModeFromMessage(int value)
{
    return FromMessage(value, 1, 3);
}

int FilterToMessage(int filter)
{
    return ToMessage(filter, 0, 2);
}

int FilterFromMessage(int value)
{
    return FromMessage(value, 0, 2);
}

int AddressToMessage(int address)
{
    return ToMessage(address, 0, 3);
}

int AddressFromMessage(int value)
{
    return FromMessage(value, 0, 3);
}

int ShadeModeToMessage(int mode)
{
    return ToMessage(mode, 1, 2);
}

int ShadeModeFromMessage(int value)
{
    return FromMessage(value, 1, 2);
}

void WriteColorMessage(const TColor& colour, QlProtoBuf::Color& message)
{
    message.set_argb(TColor32(colour).argb);
}

TColor ReadColorMessage(const QlProtoBuf::Color& message)
{
    return TColor(TColor32(message.argb()));
}

void WriteMaterialMessage(const TDeviceMaterial& material, QlProtoBuf::Material& message)
{
    WriteColorMessage(material.ambient, *message.mutable_ambient());
    WriteColorMessage(material.emissive, *message.mutable_emissive());
    WriteColorMessage(material.diffuse, *message.mutable_diffuse());
    WriteColorMessage(material.specular, *message.mutable_specular());
    message.set_power(material.power);
}

TDeviceMaterial ReadMaterialMessage(const QlProtoBuf::Material& message)
{
    TDeviceMaterial material;
    material.ambient = ReadColorMessage(message.ambient());
    material.emissive = ReadColorMessage(message.emissive());
    material.diffuse = ReadColorMessage(message.diffuse());
    material.specular = ReadColorMessage(message.specular());
    material.power = message.power();
    return material;
}

} // namespace QL50
