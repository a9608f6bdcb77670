/*
 * Connects the platform's service slots to the sound manager and the Ogg builder. The one manager
 * is held in a function's static pointer, filled and emptied by two of the slots.
 */
#include "core/assets/sound_services.h"

#include "core/assets/ogg_data_source.h"
#include "core/assets/sound.h"
#include "core/assets/sound_manager.h"

#include <memory>

namespace QL50 {
namespace {

std::unique_ptr<TSoundManager>& OwnedManager()
{
    static std::unique_ptr<TSoundManager> manager;
    return manager;
}

} // namespace

void InstallSoundServices(TEngineServices& services)
{
    services.sound.createManager = [] { OwnedManager() = std::make_unique<TSoundManager>(); };
    services.sound.destroyManager = [] { OwnedManager().reset(); };
    services.sound.pauseAll = [](bool paused) {
        // The pointer is null before creation and after destruction; a pause request then does
        // nothing.
        if (TSoundManager* manager = GetSoundManager()) {
            manager->PauseAll(paused);
        }
    };
    services.sound.dispatchEvents = [] {
        if (TSoundManager* manager = GetSoundManager()) {
            manager->DispatchEvents();
        }
    };
    services.assets.registerOggSound = [] { RegisterSoundBuilder("ogg", &GetOggDataSourceBuilder()); };
}

} // namespace QL50
