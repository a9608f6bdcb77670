#pragma once

#include "core/platform/color.h"
#include "core/renderer/device_material.h"

namespace QlProtoBuf {
class Color;
class Material;
} // namespace QlProtoBuf

namespace QL50 {

// The engine's effect values and the message enums of model files. A value
// with no counterpart becomes the message's "none given" (1) on the way out
// and -1 on the way in.
int BlendModeToMessage(int mode);
int BlendModeFromMessage(int value);
int CullModeToMessage(int mode);
int CullModeFromMessage(int value);
int FilterToMessage(int filter);
int FilterFromMessage(int value);
int AddressToMessage(int address);
int AddressFromMessage(int value);
int ShadeModeToMessage(int mode);
int ShadeModeFromMessage(int value);

// Colours travel packed, each channel scaled by 255 and truncated to a byte.
void WriteColorMessage(const TColor& colour, QlProtoBuf::Color& message);
TColor ReadColorMessage(const QlProtoBuf::Color& message);
// Absent colours read as transparent black.
void WriteMaterialMessage(const TDeviceMaterial& material, QlProtoBuf::Material& message);
TDeviceMaterial ReadMaterialMessage(const QlProtoBuf::Material& message);

} // namespace QL50
