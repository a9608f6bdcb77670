#pragma once

#include "core/platform/color.h"
#include "core/platform/vec.h"

#include <cstdint>

namespace QL50 {

// One light of the scene or of a 3D effect, in the device's fixed-function
// terms. The defaults make a white directional light shining along +z.
struct TLight
{
    enum Type : int32_t
    {
        kDirectional = 0,
        kPoint = 1,
        kSpot = 2,
    };

    int32_t type = kDirectional;
    TColor diffuse = TColor(1.0f, 1.0f, 1.0f, 0.0f);
    TColor specular;
    TColor ambient;
    TVec3 position;
    TVec3 direction = TVec3(0.0f, 0.0f, 1.0f);
    float range;
    // Compared as raw words: the device treats them as opaque values.
    float attenuation[3] = {0.0f, 0.0f, 0.0f};
    // Inner and outer cone angles of a spot light.
    float theta = 0.0f;
    float phi = 0.0f;
    int32_t enabled = 1;

    TLight();

    bool operator==(const TLight& o) const;
    bool operator!=(const TLight& o) const { return !(*this == o); }
};

} // namespace QL50
