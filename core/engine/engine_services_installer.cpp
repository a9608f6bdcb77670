#include "core/engine/engine_services_installer.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/assets/metrics_post.h"
#include "core/assets/movie_host_reserve.h"
#include "core/assets/simple_http.h"
#include "core/assets/sound.h"
#include "core/assets/sound_manager.h"
#include "core/assets/sound_services.h"
#include "core/engine/texture_services.h"
#include "core/models/container_file.h"
#include "core/platform/engine_services.h"
#include "core/platform/game_state_services.h"
#include "core/platform/master_volume.h"
#include "core/renderer/animated_texture.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/surface_texture.h"
#include "core/script/script_code.h"
#include "core/script/window_manager.h"
#include "core/text/vn_mini_vec_draw.h"
#include "core/widgets/widget_script_functions.h"

#include <memory>

namespace QL50 {
namespace {

// The platform makes the manager at start-up and deletes it near the end of
// the exit, through the asset slots.
std::unique_ptr<TAssetManager>& OwnedAssetManager()
{
    static std::unique_ptr<TAssetManager> manager;
    return manager;
}

void InstallAssetServices(TEngineServices::Assets& assets)
{
    assets.createManager = [] {
        std::unique_ptr<TAssetManager>& manager = OwnedAssetManager();
        manager = std::make_unique<TAssetManager>();
        InstallScriptCodeFactory(*manager);
        InstallSoundFactory(*manager);
        InstallTextureFactory(*manager);
        InstallAnimatedTextureFactory(*manager);
        InstallContainerFactory(*manager);
    };
    assets.destroyManager = [] {
        OwnedAssetManager().reset();
        // A movie host started ahead of a movie that never came goes with
        // the engine.
        TMovieHostReserve::Stop();
    };
    assets.tidyMovieHost = [] { TMovieHostReserve::Tidy(); };
    assets.releaseAll = [] {
        if (TAssetManager* manager = GetAssetManager())
            manager->ReleaseAll();
    };
    assets.restoreAll = [] {
        if (TAssetManager* manager = GetAssetManager())
            manager->RestoreAll();
    };
    assets.releaseFinishedLoads = [] {
        if (TAssetManager* manager = GetAssetManager())
            manager->ReleaseFinishedLoads();
    };
    assets.requeueFinished = [] {
        if (TLoader* loader = GetLoader())
            loader->RequeueFinished();
    };
    // The thread ends first; the finished loads are then dropped here, on
    // the main thread, while the rest of the engine still exists.
    assets.stopLoader = [] {
        if (TLoader* loader = GetLoader()) {
            loader->StopAndWait();
            loader->ClearFinished();
        }
    };
}

// The game state and the portal bridge mute and restore the sound manager's
// master volume; without a manager there is nothing to change, and the volume
// reads as full, where a new manager starts.
void InstallMasterVolume()
{
    SetMasterVolumeAccess(
        [] {
            const TSoundManager* manager = GetSoundManager();
            return manager ? manager->GetVolume(-1) : 1.0f;
        },
        [](float volume) {
            if (TSoundManager* manager = GetSoundManager())
                manager->SetMasterVolume(volume);
        });
}

} // namespace

void InstallEngineServices()
{
    TEngineServices& services = EngineServices();
    InstallAssetServices(services.assets);
    InstallSoundServices(services);
    InstallMasterVolume();
    InstallGameStateServices();
    InstallMetricsServices();
    InstallRendererServices();
    InstallDeviceServices();
    InstallTextureServices();
    InstallTextServices();
    InstallWindowManagerServices();
    // After the window manager's slots: the widgets join its window script.
    InstallWidgetServices();
    // After the exit posts no request may outlive the program.
    services.shutdownLibraries = &TSimpleHttp::StopAll;
}

} // namespace QL50
