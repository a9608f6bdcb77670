/*
 * Runs the engine's start-up sequence, calling the services of a TEngineStartup between writes to
 * the global settings. The order carries meaning, as later steps use what earlier ones left: the
 * stringtest switch is stored before a strings file is loaded, and the file index is built before
 * the data folders are searched. Each service is tested before its call, so an empty one drops its
 * own step and the rest still run.
 */
#include "core/platform/engine_settings_init.h"

#include "core/platform/command_line.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/string_table.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace QL50 {

namespace {

constexpr uint32_t kMemoryMax = 0x20000000;
constexpr uint32_t kVirtualVram = 0x3400000;
constexpr int kSeedGuids = 3;

template <typename Hook, typename... Args> void Call(const Hook& hook, Args... args)
{
    if (hook)
        hook(args...);
}

// Fills the GUID from the system's random source. getrandom may give fewer bytes than asked or be
// interrupted by a signal, so the loop goes on from the bytes it has; after another error the
// remainder stays zero.
void RandomGuid(uint8_t guid[16])
{
    std::memset(guid, 0, 16);
    size_t filled = 0;
    while (filled < 16) {
        const ssize_t got = getrandom(guid + filled, 16 - filled, 0);
        if (got > 0)
            filled += size_t(got);
        else if (errno != EINTR)
            return;
    }
}

// Every strings file of a data folder: names that begin with "string" and
// contain ".xml".
void AddStringFiles(StringTable& strings, const char* root)
{
    // The names found carry the root in front: for "user:strings_more.xml" the test starts after
    // the 5 characters of "user:".
    const size_t rootLength = std::strlen(root);
    str name;
    while (NextFileInFolder(root, name, false)) {
        const char* file = name.c_str() + rootLength;
        if (std::strncmp(file, "string", 6) == 0 && std::strstr(file, ".xml"))
            strings.AddFile(name);
    }
}

} // namespace

void InitEngineSettings(const TEngineStartup& startup)
{
    Call(startup.makeTaskList);
    OnSettingsChanged();
    Call(startup.publishInstance);
    SetSetting("memorymax", StrPrintf("%u", kMemoryMax));
    SetSetting("virtualvram", StrPrintf("%u", kVirtualVram));
    if (HasSwitch(startup.commandLine, "-url="))
        SetSetting("downloadurl", SwitchValue(startup.commandLine, "-url="));
    if (HasSwitch(startup.commandLine, "--stringtest"))
        SetSetting("stringtest", "1");

    uint32_t seed[kSeedGuids * 4];
    for (int i = 0; i < kSeedGuids; ++i) {
        uint8_t guid[16];
        if (startup.newGuid)
            startup.newGuid(guid);
        else
            RandomGuid(guid);
        // Each GUID fills four words, so i = 1 writes words 4 to 7 and three GUIDs make 12.
        std::memcpy(seed + i * 4, guid, sizeof guid);
    }
    Call(startup.seedRandom, static_cast<const uint32_t*>(seed), kSeedGuids * 4);

    Call(startup.createWindowScript);
    if (startup.computeComputerId)
        SetSetting(SettingKey::kComputerId, startup.computeComputerId());
    Call(startup.publishDirectories);

    const bool fieldTest = GetSettingBool("fieldtest");
    if (fieldTest)
        Call(startup.setFieldTestFlag);
    // With the setting on, the short circuit leaves postSettings uncalled; otherwise its success
    // alone brings in the handler.
    if (fieldTest || (startup.postSettings && startup.postSettings(false)))
        Call(startup.addFieldTestHandler);

    Call(startup.buildFileIndex);
    if (startup.strings) {
        if (startup.strings->Load("strings.xml"))
            Call(startup.setWindowScriptFlag);
        // The order decides which text wins: a label in several files ends with the one from
        // "common:", read last.
        AddStringFiles(*startup.strings, "user:");
        AddStringFiles(*startup.strings, "common:");
    }

    SetSetting("buildtag", startup.buildTag);
    LogLine(StrPrintf("%s, version %s.", startup.gameName.c_str(), startup.version.c_str()));
    SetSetting("gamename", startup.gameName);
    SetSetting("version", startup.version);

    Call(startup.registerOggSound);
    Call(startup.releaseFinishedLoads);
    if (GetSettingBool("noflipcenter"))
        Call(startup.setNoFlipCenter);
}

} // namespace QL50
