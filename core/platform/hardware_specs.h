#pragma once

#include "core/platform/str.h"

namespace QL50 {

// The platform's settings hook: some settings are commands to the platform.
//   "memorymax"      handed to the log as "__MEMORYMAX__=<n>" (it keeps its path)
//   "viewportscale"  the platform's scale factor
//   "collectspecs"   reads the machine's description (processor, memory,
//                    operating system) for the next "getspecs"
//   "getspecs"       sets "specs" to BuildHardwareSpecs()
//   "collectdxspecs", "stopdxspecs", "dumpdxspecs"
//                    device resource statistics: logged as unavailable here
// Every other key is ignored.
void OnPlatformSettingChanged(const str& key, const str& value);

// The hardware description as XML: the root "specs" with one element per
// item. The drawing device's items come first once the device was made, then
// the machine's once "collectspecs" has been set.
str BuildHardwareSpecs();

// What the drawing device reported when it was made.
void NoteGraphicsDevice(const str& version, const str& renderer);

// Forgets the device and the machine description.
void ForgetHardwareSpecs();

} // namespace QL50
