#pragma once

#include "core/platform/str.h"

#include <memory>

namespace QL50 {
class TSoundCallBack;
}

// The few operations of the engine's sound that the game's sound code uses,
// behind one seam so that tests can stand in for the engine: sounds found by
// name, their playings, the group volumes and the master volume. The engine's
// own layer is in place unless something else is installed.
namespace zandor_interactive {

// One playing of a sound in the engine.
class EnginePlayback
{
public:
    virtual ~EnginePlayback() = default;
    // The engine clamps it to 0..1; group and master volume come on top.
    virtual void SetVolume(float volume) = 0;
    virtual void SetPosition(float seconds) = 0;
    // Ends the playing at once; the engine still reports the end later.
    virtual void Stop() = 0;
    // Where the engine reports the end, on the main thread.
    virtual void SetCallback(QL50::TSoundCallBack* callback) = 0;
};

// A sound asset of the engine.
class EngineSound
{
public:
    virtual ~EngineSound() = default;
    // Seconds; loads the sound when it has not loaded; 0 when it cannot.
    virtual float GetDuration() = 0;
    // Null when the sound cannot play (it does not decode).
    virtual std::shared_ptr<EnginePlayback> Play(bool looped) = 0;
};

class EngineSoundLayer
{
public:
    virtual ~EngineSoundLayer() = default;
    // The sound of the name (options after "?" included); null when no file
    // answers to it. Without loadNow it loads in the background.
    virtual std::shared_ptr<EngineSound> GetSound(const QL50::str& name, bool loadNow) = 0;
    virtual void SetGroupVolume(int group, float volume) = 0;
    virtual void SetMasterVolume(float volume) = 0;
};

EngineSoundLayer& GetEngineSoundLayer();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the engine's own layer back.
void SetEngineSoundLayer(EngineSoundLayer* layer);

} // namespace zandor_interactive
