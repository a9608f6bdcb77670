#pragma once

#include "core/platform/str.h"

namespace QL50 {

// The platform's settings hook: some settings are commands to the platform.
//   "memorymax"      handed to the log as "__MEMORYMAX__=<n>" (it keeps its path)
//   "viewportscale"  the platform's scale factor
//   "collectspecs"   reads the machine's description (processor, memory,
//                    operating system) for the next "getspecs"
//   "getspecs"       sets "specs" to BuildHardwareProfile()
//   "collectdxspecs", "stopdxspecs", "dumpdxspecs"
//                    device resource statistics: logged as unavailable here
// Every other key is ignored.
void OnPlatformSettingChanged(const str& key, const str& value);

// The hardware description as XML: the root "specs" with one element per
// item. The drawing device's items come first once the device was made, then
// the machine's once "collectspecs" has been set.
str BuildHardwareProfile();

// What the drawing device reports about itself; what it cannot tell stays
// empty or 0 and is left out.
struct TGraphicsDevice
{
    str renderer;
    str version;
    int maxTextureSize = 0;
    unsigned maxPrimitiveCount = 0;
};

// Kept when the drawing device is made, for the description at the end.
void NoteGraphicsDevice(const TGraphicsDevice& device);

// Forgets the device and the machine description.
void ForgetHardwareProfile();

} // namespace QL50
