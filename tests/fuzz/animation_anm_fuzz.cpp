// Key-framed animations in the binary .anm form.
#include "core/renderer/animation_file.h"
#include "tests/fuzz/fuzz_support.h"

// Nothing is checked after the read: malformed bytes pass as long as the reader comes back without
// crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("anims/fuzz.anm", data, size);
    TAnimationRecord record;
    record.name = "anims/fuzz.anm";
    ReadAnmAnimation("anims/fuzz.anm", record, {});
    return 0;
}
