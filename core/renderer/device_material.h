#pragma once

#include "core/platform/color.h"

namespace QL50 {

// A fixed-function material in the device's own layout; handed to the device
// unchanged.
struct TDeviceMaterial
{
    TColor diffuse;
    TColor ambient;
    TColor specular;
    TColor emissive;
    float power = 0.0f;

    bool operator==(const TDeviceMaterial& o) const
    {
        return diffuse == o.diffuse && ambient == o.ambient && specular == o.specular &&
               emissive == o.emissive && power == o.power;
    }
    bool operator!=(const TDeviceMaterial& o) const { return !(*this == o); }
};

} // namespace QL50
