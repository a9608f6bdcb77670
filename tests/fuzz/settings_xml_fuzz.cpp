// The settings file: every XML reader of the engine parses through the same
// padded buffer, so this also stands for the others' parsing.
#include "core/platform/settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("settings.xml", data, size);
    ReadSettingsXml("settings.xml");
    ClearSettings();
    return 0;
}
