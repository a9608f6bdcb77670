#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fuzz targets the replay program holds, each by its name; the table is
// made by the build from the list of targets.
namespace QL50::fuzz {

struct ReplayTarget
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const std::vector<ReplayTarget> kReplayTargets;

} // namespace QL50::fuzz
