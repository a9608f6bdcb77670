// The header every movie file starts with, and the stage's colour after it.
#include "host/movie/movie.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    host::movie::Header header;
    std::string error;
    host::movie::ReadHeader(data, size, header, &error);
    host::movie::ReadHeader(data, size, header, nullptr);
    uint32_t rgb = 0;
    host::movie::ReadBackground(data, size, rgb);
    return 0;
}
