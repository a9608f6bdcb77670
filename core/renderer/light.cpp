/*
 * Sets a light's default range and compares two lights field by field.
 */
#include "core/renderer/light.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace QL50 {

// About 1.8e19, the largest range whose square still fits a float.
TLight::TLight() : range(std::sqrt(std::numeric_limits<float>::max()))
{
}

bool TLight::operator==(const TLight& o) const
{
    // Under memcmp, unlike ==, 0.0f and -0.0f differ.
    return type == o.type && diffuse == o.diffuse && specular == o.specular && ambient == o.ambient &&
           position == o.position && direction == o.direction && range == o.range &&
           std::memcmp(attenuation, o.attenuation, sizeof(attenuation)) == 0 && theta == o.theta &&
           phi == o.phi && enabled == o.enabled;
}

} // namespace QL50
