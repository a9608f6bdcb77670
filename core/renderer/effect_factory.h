#pragma once

#include "core/platform/str.h"

#include <memory>

namespace QlProtoBuf {
class Effect;
}

namespace QL50 {

class TEffect;

// Builds the effect chain of a model file's message. The first part present
// decides the class: inking, toon, 3D, 2D, then the plain effect. A message
// with only the textured part, or with no part, gives none.
std::shared_ptr<TEffect> CreateEffect(const str& modelPath, const QlProtoBuf::Effect& message);

} // namespace QL50
