// The answer of the metrics server that may turn posting off.
#include "core/assets/metrics_post.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("user:postsettings.xml", data, size);
    IsPostMetricsDisabled();
    return 0;
}
