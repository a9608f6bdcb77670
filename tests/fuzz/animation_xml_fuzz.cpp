// Key-framed animations described in XML.
#include "core/renderer/animation_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    // Stays in scope through the read, which finds the bytes by this name; its destructor then
    // unregisters them.
    fuzz::TInputFile file("anims/fuzz.xml", data, size);
    TAnimationRecord record;
    record.name = "anims/fuzz.xml";
    ReadXmlAnimation("anims/fuzz.xml", record, {});
    return 0;
}
