// The string table, as XML or in its packed form, and the expansion of the
// escapes of what it read.
#include "core/platform/settings.h"
#include "core/platform/string_table.h"
#include "tests/fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("strings.xml", data, size);
    StringTable table;
    if (table.Load("strings.xml")) {
        for (const char* label : {"LABEL", "OTHER", "FLASH_1", ""})
            table.GetString(label, "one", "two");
        std::vector<str> labels;
        table.CollectFlashLabels(labels);
        for (const str& label : labels)
            table.GetString(label);
    }
    ClearSettings();
    return 0;
}
