#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <functional>

namespace QL50 {

class StringTable;

// What the platform object under construction hands to the engine's start-up
// settings: its own texts, and the services of the other engine parts, each
// called at its fixed place in the order. A service left empty is skipped.
struct TEngineStartup
{
    str commandLine;
    str gameName;
    str version;
    str buildTag;
    StringTable* strings = nullptr;

    std::function<void()> makeTaskList;
    std::function<void()> publishInstance;
    std::function<void(const uint32_t* words, int count)> seedRandom;
    std::function<void(uint8_t guid[16])> newGuid; // default: fresh random bytes
    std::function<void()> createWindowScript;
    std::function<str()> computeComputerId;
    std::function<void()> publishDirectories;
    std::function<void()> setFieldTestFlag;
    std::function<bool(bool post)> postSettings;
    std::function<void()> addFieldTestHandler;
    std::function<void()> buildFileIndex;
    std::function<void()> setWindowScriptFlag;
    std::function<void()> registerOggSound;
    std::function<void()> releaseFinishedLoads;
    std::function<void()> setNoFlipCenter;
};

// The start-up steps of the platform object's construction, in their order.
void InitEngineSettings(const TEngineStartup& startup);

} // namespace QL50
