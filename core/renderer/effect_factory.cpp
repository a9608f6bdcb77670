/*
 * Turns one parsed effect message into an engine effect: the parts present pick the class, and the
 * new object then fills itself through ReadMessage.
 */
#include "core/renderer/effect_factory.h"

#include "core/platform/log.h"
#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/inking_effect.h"
#include "core/renderer/toon_shading_effect.h"

namespace QL50 {

std::shared_ptr<TEffect> CreateEffect(const str& modelPath, const QlProtoBuf::Effect& message)
{
    std::shared_ptr<TEffect> effect;
    // A message can hold several parts at once: a written 3D effect carries its abstract part too,
    // so testing the general parts first would lose the class.
    if (message.has_inking()) {
        effect = std::make_shared<TInkingEffect>();
    } else if (message.has_toon()) {
        effect = std::make_shared<TToonShadingEffect>();
    } else if (message.has_effect3d()) {
        effect = std::make_shared<T3dEffect>();
    } else if (message.has_effect2d()) {
        effect = std::make_shared<T2dEffect>();
    } else if (message.has_basic()) {
        LogLine("An un-subclassed TBasicEffect was found in the k3d file.  TBasicEffects cannot be "
                "instantiated.");
        return nullptr;
    } else if (message.has_abstract()) {
        effect = std::make_shared<TEffect>();
    } else {
        return nullptr;
    }
    effect->ReadMessage(modelPath, message);
    return effect;
}

} // namespace QL50
