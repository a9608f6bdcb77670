/*
 * Reacts to platform commands sent as settings and reports the hardware as an XML text. One static
 * record, guarded by its mutex, collects the drawing device's data and the machine's data
 * independently of each other. Building the report only reads that record, so "collectspecs" has
 * to come before "getspecs" for the machine to appear in it.
 */
#include "core/platform/hardware_specs.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"

#include "host/os/system_info.h"

#include <tinyxml.h>

#include <mutex>

namespace QL50 {
namespace {

struct Specs
{
    std::mutex lock;
    // Set once a device was noted, even if its fields are empty; the fields are then checked one
    // by one.
    bool graphicsNoted = false;
    TGraphicsDevice graphics;
    bool systemCollected = false;
    host::os::SystemInfo system;
};

Specs& TheSpecs()
{
    // Made on the first call; the language guarantees a single initialisation even when threads
    // race to it.
    static Specs specs;
    return specs;
}

void AddItem(TiXmlElement& root, const char* name, const str& value)
{
    TiXmlElement item(name);
    item.InsertEndChild(TiXmlText(value.c_str()));
    root.InsertEndChild(item);
}

void CollectSystem()
{
    // The query runs outside the lock, which is then held only for the move into the record.
    host::os::SystemInfo system = host::os::ReadSystemInfo();
    Specs& specs = TheSpecs();
    std::lock_guard<std::mutex> guard(specs.lock);
    specs.system = std::move(system);
    specs.systemCollected = true;
}

} // namespace

void OnPlatformSettingChanged(const str& key, const str& value)
{
    if (key == str("memorymax")) {
        str copy = value;
        SetLogPath(StrPrintf("__MEMORYMAX__=%d", copy.ToInt()).c_str());
    } else if (key == str("viewportscale")) {
        str copy = value;
        // The scale takes effect only if a platform exists at this moment.
        if (TPlatform* platform = TPlatform::Instance())
            platform->GetData()->scaleFactor = copy.ToFloat();
    } else if (key == str("collectspecs")) {
        CollectSystem();
    } else if (key == str("getspecs")) {
        // The report is complete and the lock free before the setting is stored. A nested hook
        // call for "specs" would match no branch.
        SetSetting("specs", BuildHardwareSpecs());
    } else if (key == str("collectdxspecs") || key == str("stopdxspecs") || key == str("dumpdxspecs")) {
        LogLine(StrPrintf("Setting \"%s\": device resource statistics are not available on this platform.",
                          key.c_str()));
    }
}

str BuildHardwareSpecs()
{
    // Starts empty and is still printed when nothing was gathered, so the result has a "specs"
    // root in any case.
    TiXmlElement root("specs");
    {
        Specs& specs = TheSpecs();
        std::lock_guard<std::mutex> guard(specs.lock);
        if (specs.graphicsNoted) {
            const TGraphicsDevice& device = specs.graphics;
            if (device.renderer.IsNotEmpty())
                AddItem(root, "GLRenderer", device.renderer);
            if (device.version.IsNotEmpty())
                AddItem(root, "GLVersion", device.version);
            // A size of 0 means the device could not tell, so no "0x0" item is written.
            if (device.maxTextureSize > 0)
                AddItem(root, "MaxTextureSize",
                        StrPrintf("%dx%d", device.maxTextureSize, device.maxTextureSize));
            if (device.maxPrimitiveCount > 0)
                AddItem(root, "MaxPrimitiveCount", StrPrintf("%u", device.maxPrimitiveCount));
        }
        if (specs.systemCollected) {
            const host::os::SystemInfo& system = specs.system;
            AddItem(root, "OperatingSystem", system.operatingSystem.c_str());
            AddItem(root, "Processor",
                    system.processor.empty()
                        ? StrPrintf("%u CPUs", system.processorCount)
                        : StrPrintf("%s (%u CPUs)", system.processor.c_str(), system.processorCount));
            // Whole units of 1048576 bytes, rounded down: 4294967296 bytes give "4096MB RAM". The
            // cast matches the "%llu" format.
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
    Specs& specs = TheSpecs();
    std::lock_guard<std::mutex> guard(specs.lock);
    specs.graphicsNoted = true;
    // Replaces the whole earlier description; fields of two devices are not merged.
    specs.graphics = device;
}

void ForgetHardwareSpecs()
{
    Specs& specs = TheSpecs();
    // Flags and data are cleared under one lock, so a report built at the same time sees either
    // all of the old facts or none.
    std::lock_guard<std::mutex> guard(specs.lock);
    specs.graphicsNoted = false;
    specs.graphics = TGraphicsDevice();
    specs.systemCollected = false;
    specs.system = host::os::SystemInfo();
}

} // namespace QL50
