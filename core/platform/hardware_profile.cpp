/*
 * Carries out settings that act as platform commands and describes the hardware as XML. The facts
 * arrive separately in one static record behind a mutex: the drawing device's through
 * NoteGraphicsDevice, the machine's through "collectspecs". "getspecs" later formats what has been
 * gathered so far and stores it as the "specs" setting, leaving out a section that was never
 * noted.
 */
#include "core/platform/hardware_profile.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"

#include "host/os/system_info.h"

#include <tinyxml.h>

#include <mutex>

namespace QL50 {
namespace {

// The lock guards all the other fields. The flags tell whether a section was ever filled, which
// its values alone may not show.
struct Profile
{
    std::mutex lock;
    bool graphicsNoted = false;
    TGraphicsDevice graphics;
    bool systemCollected = false;
    host::os::SystemInfo system;
};

Profile& TheProfile()
{
    static Profile profile;
    return profile;
}

void AddItem(TiXmlElement& root, const char* name, const str& value)
{
    // TinyXML's InsertEndChild stores a copy, so the local item and its text may go away on
    // return.
    TiXmlElement item(name);
    item.InsertEndChild(TiXmlText(value.c_str()));
    root.InsertEndChild(item);
}

void CollectSystem()
{
    // Read before the lock is taken, so other users of the record do not wait for the system
    // query.
    host::os::SystemInfo system = host::os::ReadSystemInfo();
    Profile& profile = TheProfile();
    std::lock_guard<std::mutex> guard(profile.lock);
    profile.system = std::move(system);
    profile.systemCollected = true;
}

} // namespace

void OnPlatformSettingChanged(const str& key, const str& value)
{
    if (key == str("memorymax")) {
        str copy = value;
        SetLogPath(StrPrintf("__MEMORYMAX__=%d", copy.ToInt()).c_str());
    } else if (key == str("viewportscale")) {
        str copy = value;
        // Without a platform the new scale is dropped; it is not kept for a platform made later.
        if (TPlatform* platform = TPlatform::Instance())
            platform->GetData()->scaleFactor = copy.ToFloat();
    } else if (key == str("collectspecs")) {
        CollectSystem();
    } else if (key == str("getspecs")) {
        // If this store calls the hook again, the key "specs" matches no branch and the chain
        // ends. The lock was released when the description was built.
        SetSetting("specs", BuildHardwareProfile());
    } else if (key == str("collectdxspecs") || key == str("stopdxspecs") || key == str("dumpdxspecs")) {
        LogLine(StrPrintf("Setting \"%s\": device resource statistics are not available on this platform.",
                          key.c_str()));
    }
}

str BuildHardwareProfile()
{
    TiXmlElement root("specs");
    {
        // The references below point into the shared record, so they stay inside the locked block.
        Profile& profile = TheProfile();
        std::lock_guard<std::mutex> guard(profile.lock);
        if (profile.graphicsNoted) {
            const TGraphicsDevice& device = profile.graphics;
            if (device.renderer.IsNotEmpty())
                AddItem(root, "GLRenderer", device.renderer);
            if (device.version.IsNotEmpty())
                AddItem(root, "GLVersion", device.version);
            if (device.maxTextureSize > 0)
                AddItem(root, "MaxTextureSize",
                        StrPrintf("%dx%d", device.maxTextureSize, device.maxTextureSize));
            if (device.maxPrimitiveCount > 0)
                AddItem(root, "MaxPrimitiveCount", StrPrintf("%u", device.maxPrimitiveCount));
        }
        if (profile.systemCollected) {
            const host::os::SystemInfo& system = profile.system;
            AddItem(root, "OperatingSystem", system.operatingSystem.c_str());
            // With 8 processors the text is "8 CPUs" when the name is empty, else the name
            // followed by "(8 CPUs)".
            AddItem(root, "Processor",
                    system.processor.empty()
                        ? StrPrintf("%u CPUs", system.processorCount)
                        : StrPrintf("%s (%u CPUs)", system.processor.c_str(), system.processorCount));
            // The shift divides by 1048576 and rounds down: 8589934592 bytes read "8192MB RAM".
            AddItem(root, "Memory",
                    StrPrintf("%lluMB RAM", static_cast<unsigned long long>(system.memoryBytes >> 20)));
        }
    }
    TiXmlDocument document;
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return str(printer.CStr());
}

void NoteGraphicsDevice(const TGraphicsDevice& device)
{
    Profile& profile = TheProfile();
    std::lock_guard<std::mutex> guard(profile.lock);
    profile.graphicsNoted = true;
    profile.graphics = device;
}

void ForgetHardwareProfile()
{
    // Reset field by field, because the mutex in the record cannot be assigned.
    Profile& profile = TheProfile();
    std::lock_guard<std::mutex> guard(profile.lock);
    profile.graphicsNoted = false;
    profile.graphics = TGraphicsDevice();
    profile.systemCollected = false;
    profile.system = host::os::SystemInfo();
}

} // namespace QL50
