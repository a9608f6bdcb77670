// Ogg Vorbis streams, streamed from their file and decoded from memory. No
// read may deliver more than the length the source reported.
#include "core/assets/ogg_data_source.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("fuzz.ogg", data, size);
    std::vector<uint8_t> buffer(64 * 1024);
    for (bool streamed : {true, false}) {
        TOggDataSource source;
        if (!source.Open("fuzz.ogg", streamed))
            continue;
        const uint64_t length = source.GetLength();
        uint64_t total = 0;
        // A stream may claim hours; a few seconds of it are enough here.
        while (total < 4u * 1024 * 1024) {
            const uint32_t got = source.Read(buffer.data(), static_cast<uint32_t>(total),
                                             static_cast<uint32_t>(buffer.size()));
            QL_FUZZ_CHECK(got <= buffer.size());
            if (got == 0)
                break;
            total += got;
            QL_FUZZ_CHECK(total <= length);
        }
        // A read from elsewhere seeks first.
        source.Read(buffer.data(), static_cast<uint32_t>(length / 2), 4096);
    }
    return 0;
}
