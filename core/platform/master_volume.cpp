#include "core/platform/master_volume.h"

namespace QL50 {
namespace {

// Main thread only, as are the game state and the portal bridge.
struct Access
{
    std::function<float()> get;
    std::function<void(float)> set;
    float plain = 1.0f;
};

Access& TheAccess()
{
    static Access access;
    return access;
}

} // namespace

float GetMasterVolume()
{
    Access& access = TheAccess();
    return access.get ? access.get() : access.plain;
}

void SetMasterVolume(float volume)
{
    Access& access = TheAccess();
    if (access.set)
        access.set(volume);
    else
        access.plain = volume;
}

void SetMasterVolumeAccess(std::function<float()> get, std::function<void(float)> set)
{
    Access& access = TheAccess();
    access.get = std::move(get);
    access.set = std::move(set);
    access.plain = 1.0f;
}

} // namespace QL50
